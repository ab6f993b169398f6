#include "ui/transfers/CLXTransferPopoverController.h"

#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "ui/controls/CLXSelectedButton.h"
#include "ui/controls/DesignFonts.h"

#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

CLXTransferPopoverController::CLXTransferPopoverController(QWidget* parent) : PopoverRootView(parent)
{
    setObjectName(QStringLiteral("CLXTransferPopoverController"));
    resize(kWidth, kHeight);
    mainTitle = new QLabel(this);
    mainTitle->setTextFormat(Qt::PlainText);
    mainTitle->setWordWrap(true);
    mainTitle->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue"), 13));
    mainTitle->setText(LocalizedText(QStringLiteral("TransferControl_Transfer7")));
    QPalette palette = mainTitle->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(QStringLiteral("text_normalColor")));
    mainTitle->setPalette(palette);
    mainTitle->setGeometry(16, 12, kWidth - 32, 40);

    const QFont font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    okBtn = new CLXSelectedButton(this);
    cancelBtn = new CLXSelectedButton(this);
    const auto style = [&](CLXSelectedButton* button, const QString& key, const char* action) {
        button->setEnterColor(SkinPalette(QStringLiteral("text_click_enterColor")),
                              SkinPalette(QStringLiteral("text_click_downColor")),
                              SkinPalette(QStringLiteral("text_normalColor")),
                              SkinPalette(QStringLiteral("text_click_normalColor")), font, LocalizedText(key));
        button->setTarget(this);
        button->setAction(action);
    };
    style(okBtn, QStringLiteral("Button_Yes"), "okButtonClick");
    style(cancelBtn, QStringLiteral("Button_No"), "cancelButtonClick");
    // Both as wide as the wider title; Yes 10 points from the right, No 10 points left of it.
    const int w = int(std::max(StringHelper::calcuTextBounds(okBtn->buttonTitle(), font).width(),
                               StringHelper::calcuTextBounds(cancelBtn->buttonTitle(), font).width()))
        + 10;
    const int y = kHeight - 34;
    okBtn->setGeometry(kWidth - 10 - w, y, w, 24);
    cancelBtn->setGeometry(kWidth - 20 - 2 * w, y, w, 24);
}

void CLXTransferPopoverController::okButtonClick(QObject* sender)
{
    if (m_delegate)
        m_delegate->sureToDeleteAllTask(sender);
}

void CLXTransferPopoverController::cancelButtonClick(QObject* sender)
{
    if (m_delegate)
        m_delegate->cancelToDeleteAllTask(sender);
}

CLXTransferPopover::CLXTransferPopover(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = new CLXTransferPopoverController(this);
    m_contentView = m_content;
    layout->addWidget(m_content);
    setFixedSize(CLXTransferPopoverController::kWidth, CLXTransferPopoverController::kHeight);
}

CLXTransferPopover::CLXTransferPopover(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_contentView = content;
    const QSize size = content ? content->size() : QSize(1, 1);
    if (content)
        layout->addWidget(content);
    setFixedSize(size);
}

void CLXTransferPopover::showRelativeToRect(QWidget* anchor)
{
    if (anchor) {
        const QPoint bottomRight = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
        const QPoint topRight = anchor->mapToGlobal(QPoint(anchor->width(), 0));
        // Below the button when there is room in its window and on screen, else above
        // it (the bottom bars sit at the window's lower edge).
        QPoint at(bottomRight.x() - width(), bottomRight.y() + 4);
        const QWidget* window = anchor->window();
        int bottom = window->mapToGlobal(QPoint(0, window->height())).y();
        if (const QScreen* screen = anchor->screen())
            bottom = std::min(bottom, screen->availableGeometry().bottom() + 1);
        if (at.y() + height() > bottom)
            at.setY(topRight.y() - height() - 4);
        move(at);
    }
    show();
    raise();
}
