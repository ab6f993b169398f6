/*
 * Styles and lays out the OK and Cancel buttons of the dialogs. Each colour is looked up in the
 * skin palette by its key, set on the button's gradient look, and the button's press target is set
 * last. place measures both titles in the 12-point font, gives the buttons one shared width, and
 * lines them up from the panel's right edge. OK keeps whatever vertical position it already had.
 */
#include "ui/dialogs/CLXDialogButtons.h"

#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "ui/controls/CLXGradientLook.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DesignGeometry.h"

#include <QString>

#include <cmath>

namespace CLXDialogButtons {

namespace {

// Shorthand for a skin colour looked up by its key.
QColor c(const char* key)
{
    return SkinPalette(QLatin1String(key));
}

} // namespace

void styleOk(CLXGradientLook* b, const QString& title, QObject* target, float size)
{
    b->setIsLeftRightGridient(true, c("okBtn_normal_leftColor"), c("okBtn_normal_rightColor"),
                              c("okBtn_enter_leftColor"), c("okBtn_enter_rightColor"), c("okBtn_down_leftColor"),
                              c("okBtn_down_rightColor"), c("okBtn_forbiden_leftColor"),
                              c("okBtn_forbiden_rightColor"));
    // All four title states share the one highlight colour, so OK's title looks the same in every
    // state.
    const QColor t = c("btnTitle_hightLight_Color");
    b->setButtonTitle(title, t, t, t, t, size, false);
    b->setTarget(target);
}

void styleCancel(CLXGradientLook* b, const QString& title, QObject* target)
{
    // Normal and disabled use one colour for both ends, so Cancel shows a flat fill; only hover
    // and press get a real gradient.
    b->setIsLeftRightGridient(true, c("cancelBtn_normal_FillColor"), c("cancelBtn_normal_FillColor"),
                              c("cancelBtn_enter_leftColor"), c("cancelBtn_enter_rightColor"),
                              c("cancelBtn_down_leftColor"), c("cancelBtn_down_rightColor"),
                              c("cancelBtn_forbiden_FillColor"), c("cancelBtn_forbiden_FillColor"));
    b->setButtonBorder(true, c("cancelBtn_normal_borderColor"), Qt::transparent, Qt::transparent,
                       c("cancelBtn_forbiden_borderColor"), 1);
    const QColor h = c("btnTitle_hightLight_Color");
    b->setButtonTitle(title, c("text_normalColor"), h, h, h, 12, false);
    b->setTarget(target);
}

void place(QWidget* panel, CLXGradientLook* ok, CLXGradientLook* cancel)
{
    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    float measured = float(StringHelper::calcuTextBounds(ok->buttonTitle(), font).width());
    // Without a cancel button, only OK's title sets the width.
    if (cancel)
        measured = std::max(measured, float(StringHelper::calcuTextBounds(cancel->buttonTitle(), font).width()));
    // For example, a 30-point title gives 70, which is raised to the floor of 80. A 55-point title
    // gives 95.
    const float w = measured + 40 > 80 ? measured + 40 : 80.0f;
    const qreal okY = DesignGeometry::designFrame(ok).y();
    // On a 400-wide panel with w = 95, OK starts at ceil(400 - 95 - 20) = 285. Cancel starts at
    // ceil(285 - 15 - 95) = 175.
    const qreal okX = std::ceil(panel->width() - w - 20);
    DesignGeometry::setDesignFrame(ok, QRectF(okX, okY, std::ceil(w), 22));
    if (cancel)
        DesignGeometry::setDesignFrame(cancel, QRectF(std::ceil(okX - 15 - w), okY, std::ceil(w), 22));
}

} // namespace CLXDialogButtons
