#include "ui/controls/CLXSpecialSymbolPopoverController.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "ui/controls/DesignFonts.h"

#include "ui_CLXSpecialSymbolPopoverController.h"

CLXSpecialSymbolPopoverController::CLXSpecialSymbolPopoverController(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::CLXSpecialSymbolPopoverController>())
{
    m_ui->setupUi(this);
    m_ui->mainTitle->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    retranslate();
}

CLXSpecialSymbolPopoverController::~CLXSpecialSymbolPopoverController() = default;

QLabel* CLXSpecialSymbolPopoverController::mainTitle() const
{
    return m_ui->mainTitle;
}

void CLXSpecialSymbolPopoverController::retranslate()
{
    QPalette palette = m_ui->mainTitle->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_normalColor")));
    m_ui->mainTitle->setPalette(palette);
    m_ui->mainTitle->setText(LocalizedText(QStringLiteral("TP_NameNotSuppore")));
}
