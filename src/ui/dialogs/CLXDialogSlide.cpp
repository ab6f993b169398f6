/*
 * Moves dialog panels between two horizontally centred frames: a waiting frame just above the
 * root's top and a resting frame hanging from it. Every move goes through animateFrame. It scales
 * the 300 ms slide by CLXAnimation's duration scale and stops any earlier slide on the same panel,
 * which it finds by object name. It then either jumps straight to the frame or animates the
 * geometry on an ease-in-out curve.
 */
#include "ui/dialogs/CLXDialogSlide.h"

#include "ui/controls/CLXAnimation.h"

#include <QPropertyAnimation>

#include <cmath>

namespace CLXDialogSlide {

void animateFrame(QWidget* panel, const QRect& to, std::function<void()> done, std::function<void()> step)
{
    // A duration scale of zero or below makes ms 0. The frame is then set at once and done runs
    // synchronously.
    const int ms = int(std::lround(kSlideMs * CLXAnimation::durationScale()));
    // A slide still running is replaced: the panel goes where it was last sent.
    for (auto* running : panel->findChildren<QPropertyAnimation*>(QStringLiteral("dialogSlide"),
                                                                  Qt::FindDirectChildrenOnly))
        running->stop(), running->deleteLater();
    if (ms <= 0) {
        panel->setGeometry(to);
        if (done)
            done();
        return;
    }
    auto* animation = new QPropertyAnimation(panel, "geometry", panel);
    if (step)
        QObject::connect(animation, &QPropertyAnimation::valueChanged, panel, [step] { step(); });
    animation->setObjectName(QStringLiteral("dialogSlide"));
    animation->setDuration(ms);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(panel->geometry());
    animation->setEndValue(to);
    QPointer<QWidget> guard(panel);
    // The end frame is set again on finish so the panel lands exactly on it.
    QObject::connect(animation, &QPropertyAnimation::finished, panel, [guard, to, done] {
        if (guard)
            guard->setGeometry(to);
        if (done)
            done();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QRect waitingFrame(const QSize& root, const QSize& panel)
{
    // Centring rounds up: a root 501 wide and a panel 300 wide give x = ceil(100.5) = 101. y is
    // minus the panel height, so the panel's bottom sits on the root's top edge.
    return {int(std::ceil((root.width() - panel.width()) / 2.0)), -panel.height(), panel.width(), panel.height()};
}

QRect restingFrame(const QSize& root, const QSize& panel, int overhang)
{
    // With overhang 10, the top sits at -10, keeping ten points of the panel above the edge.
    return {int(std::ceil((root.width() - panel.width()) / 2.0)), -overhang, panel.width(), panel.height()};
}

void slideIn(QWidget* root, QWidget* panel, int overhang)
{
    if (!root || !panel)
        return;
    // The panel is made a child of root first, so the frames below are in root's coordinates.
    if (panel->parentWidget() != root)
        panel->setParent(root);
    panel->setGeometry(waitingFrame(root->size(), panel->size()));
    panel->show();
    panel->raise();
    animateFrame(panel, restingFrame(root->size(), panel->size(), overhang), {});
}

void slideOut(QWidget* root, QWidget* panel, std::function<void()> done)
{
    if (!root || !panel)
        return;
    animateFrame(panel, waitingFrame(root->size(), panel->size()), std::move(done));
}

} // namespace CLXDialogSlide
