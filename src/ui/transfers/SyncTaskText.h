#pragma once
// Texts of the task list: the string tables' printf-style formats filled in, and a
// text field that draws character formats (colours, link looks) over plain text.
// Values from outside (task names, server texts, file names) are never read as
// markup: a styled sentence is its plain text plus ranges.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QWidget>

namespace SyncTaskText {

// The format with its "%@", "%d", "%ld", "%lu", "%lld" and "%i" placeholders filled
// in order ("%%" is a percent sign); missing arguments leave nothing.
QString format(const QString& format, const QVariantList& args);
// The same with the localised text of a key as the format.
QString formatKey(const QString& key, const QVariantList& args);

} // namespace SyncTaskText

class CLXStyledTextField : public QWidget {
    Q_OBJECT
public:
    // A run of characters drawn in its own colour; a link range shows the pointing hand.
    struct Range {
        int start = 0;
        int length = 0;
        QColor color;
        bool isLink = true;
        bool operator==(const Range&) const = default;
    };

    explicit CLXStyledTextField(QWidget* parent = nullptr);

    // The whole text in one style, then each range over it. A range outside the text
    // is dropped.
    void setStyledText(const QString& text, const QFont& font, const QColor& color, Qt::Alignment alignment,
                       qreal lineSpacing, const QList<Range>& ranges = {});
    // Plain text in one colour (no ranges).
    void setText(const QString& text);
    void setTextColor(const QColor& color);
    void setTextFont(const QFont& font);
    void setTextAlignment(Qt::Alignment alignment);

    QString text() const { return m_text; }
    QColor textColor() const { return m_color; }
    QList<Range> ranges() const { return m_ranges; }
    // The colour the character at index is drawn in.
    QColor colorAt(int index) const;
    // Whether the character at index is part of a link.
    bool isLinkAt(int index) const;

    // The first occurrence of part in text as a range, or an empty range (length 0)
    // when the text lacks it.
    static Range rangeOf(const QString& text, const QString& part, const QColor& color, bool isLink = true);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int indexAt(const QPointF& point) const;

    QString m_text;
    QFont m_font;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    qreal m_lineSpacing = 0;
    QList<Range> m_ranges;
};
