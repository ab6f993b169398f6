#include "ui/folder/CLXSpecialCharPopover.h"

#include "ui/controls/CLXSpecialSymbolPopoverController.h"
#include "ui/controls/PopupLook.h"
#include "ui/pages/CLXFileOperationTables.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

CLXSpecialCharPopover::CLXSpecialCharPopover(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    m_content = new CLXSpecialSymbolPopoverController(this);
    m_content->move(0, 0);
    resize(m_content->size());
}

void CLXSpecialCharPopover::showUnder(QWidget* field)
{
    if (m_field != field) {
        if (auto* old = qobject_cast<QLineEdit*>(m_field.data()))
            disconnect(old, nullptr, this, nullptr);
        // The text as typed: the field may already have dropped the characters.
        if (auto* edit = qobject_cast<QLineEdit*>(field)) {
            connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
                if (!text.isEmpty() && !text.contains(CLXFileOperations::forbiddenNameCharacters()))
                    emit fieldClean();
            });
        }
    }
    m_field = field;
    m_content->retranslate();
    m_content->adjustSize();
    resize(std::max(m_content->width(), 260), std::max(m_content->height(), 52));
    m_content->resize(size());
    if (field) {
        const QPoint bottom = field->mapToGlobal(QPoint(field->width() / 2, field->height()));
        QPoint at(bottom.x() - width() / 2, bottom.y() + 4);
        if (const QScreen* screen = field->screen()) {
            const QRect area = screen->availableGeometry();
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        }
        move(at);
    }
    show();
    raise();
}

void CLXSpecialCharPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PopupLook::paintOpaqueFrame(painter, rect());
}
