/*
 * Implements the list text cell and the CellText helpers it draws with. CellText lays text out
 * with QTextLayout, line by line, until the next line would pass the rectangle's height, and
 * either wraps it or cuts one line by the line-break mode. The cell measures its value with the
 * same layout, centres the title rectangle on that height, picks a skin colour from its flags and
 * draws through CellText::draw. Cells are values: clone copies every field, so a delegate can keep
 * its own copy per row.
 */
#include "ui/controls/CLXCenterTextFieldCell.h"

#include "core/SkinPalette.h"
#include "ui/controls/DesignFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace CellText {

namespace {

bool wraps(LineBreakMode mode)
{
    // Only word and character wrapping use several lines. Every other mode draws a single line.
    return mode == LineBreakMode::ByWordWrapping || mode == LineBreakMode::ByCharWrapping;
}

Qt::TextElideMode elideOf(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::ByTruncatingHead: return Qt::ElideLeft;
    case LineBreakMode::ByTruncatingMiddle: return Qt::ElideMiddle;
    case LineBreakMode::ByClipping: return Qt::ElideNone;
    // Tail truncation and any other mode cut at the right.
    default: return Qt::ElideRight;
    }
}

struct Line {
    int start;
    int length;
    qreal height;
};

// The lines that fit in size; truncated is set when text is left over.
std::vector<Line> layoutLines(const QString& text, const QFont& font, const QSizeF& size, LineBreakMode mode,
                              bool& truncated)
{
    std::vector<Line> lines;
    truncated = false;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode == LineBreakMode::ByCharWrapping ? QTextOption::WrapAnywhere
                                                             : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(0, size.width()));
        // The first line is always kept, even if it is taller than the rectangle. A non-empty
        // wrapped text therefore never measures 0.
        if (!lines.empty() && y + line.height() > size.height()) {
            truncated = true;
            break;
        }
        lines.push_back({line.textStart(), line.textLength(), line.height()});
        y += line.height();
    }
    layout.endLayout();
    return lines;
}

} // namespace

qreal height(const QString& text, const QFont& font, const QSizeF& size, LineBreakMode mode)
{
    if (text.isEmpty())
        return 0;
    // A single-line mode measures one font line, whatever the size.
    if (!wraps(mode))
        return QFontMetricsF(font).height();
    bool truncated = false;
    qreal total = 0;
    for (const Line& line : layoutLines(text, font, size, mode, truncated))
        total += line.height;
    return total;
}

void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
          Qt::Alignment alignment, LineBreakMode mode)
{
    if (text.isEmpty() || !colour.isValid())
        return;
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // Clipping to the rectangle keeps a tall first line or a long unelided line inside the cell.
    // save and restore undo the clip, pen and font.
    painter.setClipRect(rect, Qt::IntersectClip);
    const Qt::Alignment horizontal = (alignment & Qt::AlignHorizontal_Mask) ? alignment & Qt::AlignHorizontal_Mask
                                                                            : Qt::AlignLeft;
    if (!wraps(mode)) {
        // One line per cell, cut as the mode says.
        QString line = text;
        // Newlines become spaces, so elidedText sees one line.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString shown = metrics.elidedText(line, elideOf(mode), rect.width());
        painter.drawText(QRectF(rect.x(), rect.y(), rect.width(), metrics.height()),
                         horizontal | Qt::AlignTop | Qt::TextSingleLine, shown);
        painter.restore();
        return;
    }
    bool truncated = false;
    const std::vector<Line> lines = layoutLines(text, font, rect.size(), mode, truncated);
    qreal y = rect.y();
    for (size_t i = 0; i < lines.size(); ++i) {
        // The last line of a truncated layout takes all the remaining text from its start (-1).
        // Eliding it then shows that more text follows.
        QString part = text.mid(lines[i].start, i + 1 == lines.size() && truncated ? -1 : lines[i].length);
        part.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (i + 1 == lines.size() && truncated)
            part = metrics.elidedText(part, Qt::ElideRight, rect.width());
        // The space a line was broken at does not count towards its alignment.
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        painter.drawText(QRectF(rect.x(), y, rect.width(), lines[i].height),
                         horizontal | Qt::AlignTop | Qt::TextSingleLine, part);
        y += lines[i].height;
    }
    painter.restore();
}

} // namespace CellText

CLXCenterTextFieldCell::CLXCenterTextFieldCell()
{
    initProperties();
}

std::unique_ptr<CLXCenterTextFieldCell> CLXCenterTextFieldCell::clone() const
{
    // Copy-constructs, so a clone carries the value, the flags and both QVariants.
    return std::make_unique<CLXCenterTextFieldCell>(*this);
}

void CLXCenterTextFieldCell::initProperties()
{
    // The skin colours are read at construction, so every new or reset cell starts from the
    // current skin.
    m_titleColor = SkinPalette(QStringLiteral("text_normalColor"));
    m_hilightTitleColor = SkinPalette(QStringLiteral("text_numberColor"));
    m_fontSize = 12;
    m_isLoading = false;
    m_isExist = true;
    m_isLastCell = false;
    m_isRighVale = false;
    m_isDeleted = false;
    m_isExistAndDeleted = false;
    m_isItem = false;
    m_isExplainColor = false;
}

QColor CLXCenterTextFieldCell::textColor() const
{
    // The last-cell flag wins over highlight and style.
    if (m_isLastCell)
        return SkinPalette(QStringLiteral("text_disableColor"));
    const bool dark = m_backgroundStyle == CellBackgroundStyle::Dark;
    // A highlighted row with the dark selection style uses the number colour. Highlight, the dark
    // style or an existing item alone give the normal colour, and anything else the disabled
    // colour.
    if (m_highlighted && dark)
        return SkinPalette(QStringLiteral("text_numberColor"));
    if (m_highlighted || dark || m_isExist)
        return SkinPalette(QStringLiteral("text_normalColor"));
    return SkinPalette(QStringLiteral("text_disableColor"));
}

QFont CLXCenterTextFieldCell::textFont() const
{
    return DesignFonts::font(QStringLiteral("Helvetica Neue"), m_fontSize);
}

QRectF CLXCenterTextFieldCell::baseTitleRectForBounds(const QRectF& bounds) const
{
    return bounds.adjusted(2, 0, -2, 0);
}

qreal CLXCenterTextFieldCell::textHeightIn(const QSizeF& size) const
{
    return CellText::height(m_stringValue, textFont(), size, m_lineBreakMode);
}

QRectF CLXCenterTextFieldCell::titleRectForBounds(const QRectF& bounds) const
{
    QRectF t = baseTitleRectForBounds(bounds);
    const qreal th = textHeightIn(t.size());
    // Only when the text is shorter than the cell is the rectangle shifted and centred. Example:
    // bounds (0,0,100,40) give a base of (2,0,96,40). With a text height of 15, it moves 10 right
    // to x 12 (or 8 left to x -6 for a right-aligned value), its top becomes (40-15)/2 = 12.5, its
    // height 17 and its width 92.
    if (t.height() > th) {
        t.translate(m_isRighVale ? -8 : 10, 0);
        t.moveTop(bounds.y() + (bounds.height() - th) / 2);
        t.setHeight(th + 2);
        t.setWidth(t.width() - 4);
    }
    // Applies in every case, so the centred example ends 90 wide.
    t.setWidth(t.width() - 2);
    return t;
}

void CLXCenterTextFieldCell::drawInteriorWithFrame(QPainter& painter, const QRectF& cellFrame, const QWidget*)
{
    if (m_isLoading || m_stringValue.isEmpty())
        return;
    // A right-aligned value overrides the cell's own alignment.
    const Qt::Alignment alignment = m_isRighVale ? Qt::AlignRight : m_alignment;
    CellText::draw(painter, titleRectForBounds(cellFrame), m_stringValue, textFont(), textColor(), alignment,
                   m_lineBreakMode);
}

void CLXCenterTextFieldCell::drawWithFrame(QPainter& painter, const QRectF& cellFrame, const QWidget* controlView)
{
    drawInteriorWithFrame(painter, cellFrame, controlView);
}
