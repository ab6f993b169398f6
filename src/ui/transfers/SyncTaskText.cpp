/*
 * Fills printf-style string-table formats with their arguments in order, and draws one widget's
 * plain text with a colour for each range. setStyledText and setText store what to draw and ask
 * for a repaint. paintEvent and indexAt both build a QTextDocument through fillDocument from the
 * same fields, so hit positions match what is drawn. Hovering over a link range shows the
 * pointing-hand cursor.
 */
#include "ui/transfers/SyncTaskText.h"

#include "core/LocalizedText.h"
#include "ui/controls/DesignFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace SyncTaskText {

// Walks the format once, copying characters and expanding each recognised placeholder. An unknown
// sequence such as "%s" keeps its percent sign, and its letter is copied on the next pass.
// Example: "%@ of %lld files, 100%%" with {"Photos", 3} gives "Photos of 3 files, 100%".
QString format(const QString& format, const QVariantList& args)
{
    QString result;
    result.reserve(format.size() + 16);
    int next = 0;
    // Every placeholder takes the next argument even when there is none. args.value then returns
    // an invalid QVariant, which gives an empty string for %@ and "0" for the number forms.
    const auto argument = [&](bool asNumber) {
        const QVariant value = args.value(next++);
        return asNumber ? QString::number(value.toLongLong()) : value.toString();
    };
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A percent sign at the very end has nothing after it to read, so it is copied as it is.
        if (c != u'%' || i + 1 >= format.size()) {
            result.append(c);
            continue;
        }
        const QStringView rest = QStringView(format).mid(i + 1);
        if (rest.startsWith(u'%')) {
            result.append(u'%');
            i += 1;
        } else if (rest.startsWith(u'@')) {
            result.append(argument(false));
            i += 1;
        } else if (rest.startsWith(u"lld") || rest.startsWith(u"llu")) {
            result.append(argument(true));
            i += 3;
        } else if (rest.startsWith(u"ld") || rest.startsWith(u"lu")) {
            result.append(argument(true));
            i += 2;
        } else if (rest.startsWith(u'd') || rest.startsWith(u'i') || rest.startsWith(u'u')) {
            result.append(argument(true));
            i += 1;
        } else {
            result.append(c);
        }
    }
    return result;
}

QString formatKey(const QString& key, const QVariantList& args)
{
    return format(LocalizedText(key), args);
}

} // namespace SyncTaskText

// Mouse tracking makes move events arrive without a pressed button, which the link cursor needs.
CLXStyledTextField::CLXStyledTextField(QWidget* parent) : QWidget(parent)
{
    m_font = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CLXStyledTextField::setStyledText(const QString& text, const QFont& font, const QColor& color,
                                       Qt::Alignment alignment, qreal lineSpacing, const QList<Range>& ranges)
{
    m_text = text;
    m_font = font;
    m_color = color;
    m_alignment = alignment;
    m_lineSpacing = lineSpacing;
    m_ranges.clear();
    for (const Range& range : ranges) {
        // Ranges are checked here against the new text, so fillDocument can place its cursors
        // without more bounds checks. Empty ranges, such as the one rangeOf returns for a missing
        // part, are dropped.
        if (range.length > 0 && range.start >= 0 && range.start + range.length <= text.size())
            m_ranges.append(range);
    }
    // The cursor is reset because a hovered link may be gone under the new ranges.
    unsetCursor();
    update();
}

void CLXStyledTextField::setText(const QString& text)
{
    m_text = text;
    m_ranges.clear();
    unsetCursor();
    update();
}

void CLXStyledTextField::setTextColor(const QColor& color)
{
    m_color = color;
    update();
}

void CLXStyledTextField::setTextFont(const QFont& font)
{
    m_font = font;
    update();
}

void CLXStyledTextField::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QColor CLXStyledTextField::colorAt(int index) const
{
    // Scans from the last range, so where ranges overlap the later one wins, just as when
    // fillDocument merges formats in list order.
    for (auto it = m_ranges.crbegin(); it != m_ranges.crend(); ++it) {
        if (index >= it->start && index < it->start + it->length)
            return it->color;
    }
    return m_color;
}

bool CLXStyledTextField::isLinkAt(int index) const
{
    for (const Range& range : m_ranges) {
        if (range.isLink && index >= range.start && index < range.start + range.length)
            return true;
    }
    return false;
}

CLXStyledTextField::Range CLXStyledTextField::rangeOf(const QString& text, const QString& part, const QColor& color,
                                                      bool isLink)
{
    // An empty part would be found at index 0, so it is treated as missing.
    const qsizetype at = part.isEmpty() ? -1 : text.indexOf(part);
    if (at < 0)
        return Range{0, 0, color, isLink};
    return Range{int(at), int(part.size()), color, isLink};
}

namespace {

// The field's text as a document: plain text, then a character format per range.
void fillDocument(QTextDocument& document, const QString& text, const QFont& font, const QColor& color,
                  Qt::Alignment alignment, qreal lineSpacing, const QList<CLXStyledTextField::Range>& ranges,
                  qreal width)
{
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    document.setPlainText(text);
    document.setTextWidth(width);
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    QTextCharFormat base;
    base.setForeground(color);
    all.mergeCharFormat(base);
    QTextBlockFormat block;
    // Only the horizontal bits go to the block; the caller places the text vertically by
    // translating the painter.
    block.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    if (lineSpacing > 0)
        block.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(block);
    for (const auto& range : ranges) {
        QTextCursor part(&document);
        part.setPosition(range.start);
        part.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        QTextCharFormat look;
        look.setForeground(range.color);
        part.mergeCharFormat(look);
    }
}

} // namespace

void CLXStyledTextField::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    QTextDocument document;
    fillDocument(document, m_text, m_font, m_color, m_alignment, m_lineSpacing, m_ranges, width());
    QPainter painter(this);
    // Example: a 40-pixel field and a 16-pixel document give y = 12. A document taller than the
    // field is drawn from y = 0 and clipped.
    const qreal h = document.size().height();
    qreal y = 0;
    if (m_alignment & Qt::AlignVCenter)
        y = std::max<qreal>(0, (height() - h) / 2);
    else if (m_alignment & Qt::AlignBottom)
        y = std::max<qreal>(0, height() - h);
    painter.translate(0, y);
    document.drawContents(&painter, QRectF(0, 0, width(), height()));
}

int CLXStyledTextField::indexAt(const QPointF& point) const
{
    QTextDocument document;
    fillDocument(document, m_text, m_font, m_color, m_alignment, m_lineSpacing, m_ranges, width());
    const qreal h = document.size().height();
    qreal y = 0;
    if (m_alignment & Qt::AlignVCenter)
        y = std::max<qreal>(0, (height() - h) / 2);
    // ExactHit yields -1 when the point lies on no character, such as the blank space beside a
    // short line.
    return document.documentLayout()->hitTest(point - QPointF(0, y), Qt::ExactHit);
}

void CLXStyledTextField::mouseMoveEvent(QMouseEvent* event)
{
    // Without ranges there can be no link, so the document layout is skipped.
    if (m_ranges.isEmpty())
        return QWidget::mouseMoveEvent(event);
    const int index = indexAt(event->position());
    if (index >= 0 && isLinkAt(index))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}
