#pragma once
// How the folder dialogs come and go in their alert host: the panel waits centred
// just above the dialog view's top edge, slides down until it hangs from the host's
// top edge (its top a few points beyond it), and slides back up when answered.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace CLXDialogSlide {

// Slides the panel (a child of root) in; overhang: how far its top stays above the edge.
void slideIn(QWidget* root, QWidget* panel, int overhang);
// Slides it out of sight; done runs once it is there (not when the panel went first).
void slideOut(QWidget* root, QWidget* panel, std::function<void()> done);
// Animates the panel to the frame with the slides' timing (a slide or frame change
// still running is replaced); step runs at each frame of it, done once at the end.
void animateFrame(QWidget* panel, const QRect& to, std::function<void()> done, std::function<void()> step = {});
// The resting frame of a panel of that size in a root of that size.
QRect restingFrame(const QSize& root, const QSize& panel, int overhang);
QRect waitingFrame(const QSize& root, const QSize& panel);

constexpr int kSlideMs = 300;

} // namespace CLXDialogSlide
