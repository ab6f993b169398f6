#pragma once
// The design draws its text in faces of "Helvetica Neue", which Linux lacks. The
// bundled TeX Gyre Heros faces stand in for them; Japanese and Arabic text falls
// back to the Noto faces so no language shows empty boxes.
//
// Sizes are design points, and one design point is one device-independent pixel,
// so fonts are sized in pixels. Text is measured with StringHelper::calcuTextBounds
// and the font made here, the same font it is drawn with.

#include <QFont>
#include <QSizeF>
#include <QString>

namespace DesignFonts {

// Registers the bundled faces with the font database; safe to call again.
// False when a face could not be loaded (the text then falls back to the system's
// sans-serif face).
bool registerBundledFonts();

// The family the bundled faces register ("TeX Gyre Heros").
QString bundledFamily();

// The font for one of the design's face names at a size in design points:
// "Helvetica Neue", "Helvetica Neue Light" and "Helvetica Neue Thin" give the
// regular face, "Helvetica Neue Medium" and "Helvetica Neue Bold" the bold face.
// Any other name gives the regular face too.
QFont font(const QString& designName, qreal size);

// Size of text set on one line in font (zero for a null text).
QSizeF textSize(const QString& text, const QFont& font);

} // namespace DesignFonts
