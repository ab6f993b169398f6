/*
 * Builds the plain labels the home grids place on their tiles, and fits a text into a label by
 * eliding its middle.
 */
#include "ui/home/HomeTiles.h"

#include "core/SkinPalette.h"
#include "ui/controls/DesignFonts.h"

#include <QFontMetrics>
#include <QLabel>

namespace HomeTiles {

QLabel* label(QWidget* parent, qreal size, const QString& colourKey, bool centred)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // Clicks pass through the label to the tile below.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), size));
    label->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(colourKey));
    label->setPalette(palette);
    return label;
}

void setElided(QLabel* label, const QString& text)
{
    // Uses the label's width at call time, so the label must already be sized; a later resize does
    // not shorten the text again.
    label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideMiddle, label->width()));
}

} // namespace HomeTiles
