#include "ui/controls/CLXLineView.h"

#include "core/SkinPalette.h"

#include <QPainter>

CLXLineView::CLXLineView(QWidget* parent) : QWidget(parent) { }

void CLXLineView::paintEvent(QPaintEvent*)
{
    const char* key = m_isTextLine ? "text_lineColor"
        : m_isTableViewLine        ? "tableView_line_color"
        : m_isBuleLine             ? "text_click_normalColor"
                                   : "line_windowColor";
    QPainter painter(this);
    painter.fillRect(rect(), SkinPalette(QString::fromLatin1(key)));
}
