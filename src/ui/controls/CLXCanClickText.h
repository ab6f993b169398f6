#pragma once
// A short text in which up to three substrings are clickable links: the text in
// one colour, each link (its first occurrence) in the current link colour with
// the pointing hand, optionally underlined. The link colour follows the pointer
// for all links at once (normal, hover, pressed). A click on a link reaches the
// delegate (and linkClicked) with the link's own text, so the owner tells links
// apart by comparing strings.
//
// The text is always plain: a text from outside never becomes markup or a link
// by itself. The view opens an address only when the owner handed one for a link
// string (setLinkAddress), and only a secure web address (https) or one on this
// machine's loopback.

#include "ui/controls/MouseState.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextEdit>
#include <QUrl>

class CLXCanClickText;

// Told about link clicks; the empty body does nothing.
class CLXCanClickTextDelegate {
public:
    virtual ~CLXCanClickTextDelegate() = default;
    // link is one of the view's link strings; charIndex where in the text the click fell.
    virtual bool textView(CLXCanClickText* textView, const QString& link, int charIndex)
    {
        Q_UNUSED(textView);
        Q_UNUSED(link);
        Q_UNUSED(charIndex);
        return false;
    }
};

class CLXCanClickText : public QTextEdit {
    Q_OBJECT
public:
    // Extra space between the lines of a wrapped text.
    static constexpr qreal kLineSpacing = 5;

    explicit CLXCanClickText(QWidget* parent = nullptr);

    // Replaces the text, the three links (empty: no link), the text colour, the
    // three link colours and the font; the link colour becomes the normal one and
    // the text is rebuilt.
    void setNormalString(const QString& text, const QString& link1, const QString& link2, const QString& link3,
                         const QColor& normalColor, const QColor& linkNormalColor, const QColor& linkEnterColor,
                         const QColor& linkDownColor, const QFont& font);
    // Rebuilds the text from the fields (nothing before the text was first set;
    // an empty text keeps the previous one).
    void setTitleStyle();

    // Plain accessors: a change shows at the next rebuild.
    QString normalString() const { return m_normalString; }
    void setNormalString(const QString& text) { m_normalString = text; }
    bool hasUnderLine() const { return m_hasUnderLine; }
    void setHasUnderLine(bool value) { m_hasUnderLine = value; }
    QColor bgColor() const { return m_bgColor; }
    void setBgColor(const QColor& colour) { m_bgColor = colour; }
    bool isSingleLine() const { return m_isSingleLine; }
    void setIsSingleLine(bool value) { m_isSingleLine = value; }
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }

    CLXCanClickTextDelegate* delegate() const { return m_delegate; }
    // Not owned; the owner clears it before it goes.
    void setDelegate(CLXCanClickTextDelegate* delegate) { m_delegate = delegate; }

    // The address a click on linkString opens; refused (and false) unless it is
    // openable.
    bool setLinkAddress(const QString& linkString, const QUrl& address);
    // https with a host, or http on the loopback.
    static bool isOpenableAddress(const QUrl& address);

    MouseState mouseType() const { return m_mouseType; }
    // The current link colour (invalid before the text was first set).
    QColor linkColor() const { return m_linkColor; }
    // The link string under a point of the viewport, or empty.
    QString linkAt(const QPoint& viewportPosition) const;
    // The text as shown (the single-line form cut with an ellipsis).
    QString shownText() const { return document()->toPlainText(); }

signals:
    void linkClicked(const QString& link, int charIndex);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void changeLook(const QColor& linkColor, MouseState state);
    void clickLink(const QString& link, int charIndex);

    QString m_normalString;
    QString m_linkString1;
    QColor m_linkNormalColor;
    QColor m_linkEnterColor;
    QColor m_linkDownColor;
    QColor m_normalColor;
    QFont m_font;
    MouseState m_mouseType = MouseState::None;
    QColor m_linkColor;
    QString m_linkString2;
    QString m_linkString3;
    bool m_hasUnderLine = false;
    QColor m_bgColor;
    bool m_isSingleLine = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;

    CLXCanClickTextDelegate* m_delegate = nullptr;
    QHash<QString, QUrl> m_linkAddresses;
    QString m_pressedLink;
    bool m_hasLinkColor = false;
    int m_pressedIndex = -1;
};
