/*
 * Shows a plain text with up to three clickable link substrings as a read-only QTextEdit whose
 * document is rebuilt from the fields on every change. setTitleStyle is the single builder; text,
 * colour, hover and resize changes all go through it. It maps each source character to its place
 * in the shown text, so links still land correctly after single-line elision. Pointer events
 * record the link under a left press. A click is reported only if the release lands on the same
 * link. clickLink then tells the delegate, emits the signal and opens a stored address,
 * re-checking after each step that the view still exists.
 */
#include "ui/controls/CLXCanClickText.h"

#include "core/StringHelper.h"
#include "platform/Workspace.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHostAddress>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <vector>

CLXCanClickText::CLXCanClickText(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    // Selectable, but links are ours to follow: the toolkit never opens them.
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no document margin, the text starts at the viewport edge, so its position matches the
    // owner's layout.
    document()->setDocumentMargin(0);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::ArrowCursor);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette p = palette();
    // A transparent base lets the parent show through, since both the widget and the viewport stop
    // filling their backgrounds.
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

void CLXCanClickText::setNormalString(const QString& text, const QString& link1, const QString& link2,
                                      const QString& link3, const QColor& normalColor, const QColor& linkNormalColor,
                                      const QColor& linkEnterColor, const QColor& linkDownColor, const QFont& font)
{
    m_normalString = text;
    m_linkString1 = link1;
    m_linkString2 = link2;
    m_linkString3 = link3;
    m_normalColor = normalColor;
    m_linkNormalColor = linkNormalColor;
    m_linkEnterColor = linkEnterColor;
    m_linkDownColor = linkDownColor;
    m_font = font;
    viewport()->setAutoFillBackground(false);
    m_linkColor = m_linkNormalColor;
    // This flag makes setTitleStyle build nothing until a text and its colours have been given
    // once.
    m_hasLinkColor = true;
    setTitleStyle();
    viewport()->update();
}

void CLXCanClickText::setTitleStyle()
{
    // An empty text returns early, so the document keeps what was built before.
    if (!m_hasLinkColor || StringHelper::stringIsNilOrEmpty(m_normalString))
        return;

    // Where each character of the text lands in what is shown (-1: cut off).
    std::vector<int> shownAt(m_normalString.size() + 1, -1);
    QString shown;
    if (m_isSingleLine) {
        const QFontMetricsF metrics(m_font);
        // Clamped to at least 1, so a viewport not yet laid out still gives elidedText a positive
        // width.
        const qreal width = std::max(1, viewport()->width());
        const QStringList paragraphs = m_normalString.split(QLatin1Char('\n'));
        qsizetype from = 0;
        // Each paragraph is elided on its own and the newline between paragraphs is kept. For
        // example, with "Hello world" cut to "Hello w…" (8 characters), kept is 7: characters 0–6
        // map to 0–6 and the rest map to -1.
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            const QString& paragraph = paragraphs[i];
            QString cut = metrics.elidedText(paragraph, Qt::ElideRight, width);
            qsizetype kept = paragraph.size();
            if (cut != paragraph)
                kept = std::max<qsizetype>(0, cut.size() - 1); // the ellipsis stands for the rest
            for (qsizetype k = 0; k < kept; ++k)
                shownAt[from + k] = static_cast<int>(shown.size() + k);
            shown += cut;
            from += paragraph.size();
            if (i + 1 < paragraphs.size()) {
                // The newline itself keeps a mapping, so a link spanning two paragraphs stays
                // continuous.
                shownAt[from] = static_cast<int>(shown.size());
                shown += QLatin1Char('\n');
                ++from;
            }
        }
    } else {
        shown = m_normalString;
        for (qsizetype k = 0; k < m_normalString.size(); ++k)
            shownAt[k] = static_cast<int>(k);
    }

    // Keep the reader's selection across the rebuild.
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();

    QTextDocument* doc = document();
    doc->clear();
    doc->setDefaultFont(m_font);
    QTextCursor cursor(doc);
    QTextBlockFormat block;
    // Only the horizontal part of the alignment applies to a block. With none given, the text is
    // left-aligned.
    block.setAlignment(m_alignment & Qt::AlignHorizontal_Mask ? m_alignment & Qt::AlignHorizontal_Mask
                                                              : Qt::AlignLeft);
    // LineDistanceHeight adds kLineSpacing between lines instead of setting their total height.
    block.setLineHeight(kLineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat plain;
    plain.setFont(m_font);
    plain.setForeground(m_normalColor);
    plain.setBackground(m_bgColor.isValid() ? QBrush(m_bgColor) : QBrush(Qt::transparent));
    // insertText: the text stays text, whatever it contains.
    cursor.insertText(shown, plain);

    for (const QString& link : {m_linkString1, m_linkString2, m_linkString3}) {
        if (link.isEmpty())
            continue;
        // Only the first occurrence of each link string is marked.
        const qsizetype at = m_normalString.indexOf(link);
        if (at < 0)
            continue;
        int start = -1, end = -1;
        // The link range covers only its shown characters. For the example above, a link "world"
        // at 6 maps only index 6, so start 6 and end 7 mark just the "w".
        for (qsizetype k = at; k < at + link.size(); ++k) {
            if (shownAt[k] < 0)
                continue;
            if (start < 0)
                start = shownAt[k];
            end = shownAt[k] + 1;
        }
        // A link that is cut off completely gets no anchor.
        if (start < 0)
            continue;
        QTextCursor range(doc);
        range.setPosition(start);
        range.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorHref(link);
        format.setForeground(m_linkColor);
        format.setFont(m_font);
        format.setFontUnderline(m_hasUnderLine);
        range.mergeCharFormat(format);
    }
    // Single-line text never wraps: its paragraphs were already cut to the viewport width above.
    setLineWrapMode(m_isSingleLine ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);

    const int last = static_cast<int>(shown.size());
    QTextCursor after(doc);
    // The saved selection is clamped to the new length, because the rebuilt text may be shorter,
    // for example after a tighter elision.
    after.setPosition(std::min(anchor, last));
    after.setPosition(std::min(position, last), QTextCursor::KeepAnchor);
    setTextCursor(after);
    viewport()->update();
}

bool CLXCanClickText::setLinkAddress(const QString& linkString, const QUrl& address)
{
    // A refused address also removes any address stored earlier for the same link string.
    if (!isOpenableAddress(address)) {
        m_linkAddresses.remove(linkString);
        return false;
    }
    m_linkAddresses.insert(linkString, address);
    return true;
}

bool CLXCanClickText::isOpenableAddress(const QUrl& address)
{
    // Rejects addresses without a host or with user info before looking at the scheme.
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = address.host().toLower();
    // Plain http passes only for the name localhost or a loopback IP. A host name that is not an
    // IP gives a null QHostAddress, which is not loopback.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QString CLXCanClickText::linkAt(const QPoint& viewportPosition) const
{
    return anchorAt(viewportPosition);
}

void CLXCanClickText::changeLook(const QColor& linkColor, MouseState state)
{
    m_linkColor = linkColor;
    m_mouseType = state;
    // Link colours live in the document's character formats, so a colour change has to rebuild the
    // document.
    setTitleStyle();
}

void CLXCanClickText::enterEvent(QEnterEvent* event)
{
    changeLook(m_linkEnterColor, MouseState::Entered);
    event->accept();
}

void CLXCanClickText::leaveEvent(QEvent* event)
{
    changeLook(m_linkNormalColor, MouseState::Exited);
    event->accept();
}

void CLXCanClickText::mousePressEvent(QMouseEvent* event)
{
    // The pressed colour is applied for every button. Only a left press records a link.
    changeLook(m_linkDownColor, MouseState::Down);
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        m_pressedLink = anchorAt(at);
        // The character index under the press is what clickLink later reports with the link.
        m_pressedIndex = cursorForPosition(at).position();
    }
    QTextEdit::mousePressEvent(event);
}

void CLXCanClickText::mouseMoveEvent(QMouseEvent* event)
{
    const bool overLink = !anchorAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTextEdit::mouseMoveEvent(event);
}

void CLXCanClickText::mouseReleaseEvent(QMouseEvent* event)
{
    // The guard is taken before clickLink, because the delegate or a slot may delete this view
    // during the click.
    QPointer<CLXCanClickText> self(this);
    if (event->button() == Qt::LeftButton && !m_pressedLink.isEmpty()) {
        const QString link = m_pressedLink;
        m_pressedLink.clear();
        // A click, not a drag off the link: it ends on the link it began on.
        if (anchorAt(event->position().toPoint()) == link)
            clickLink(link, m_pressedIndex);
        // If the view was destroyed, neither the base handler nor changeLook may run on it.
        if (!self)
            return;
    }
    QTextEdit::mouseReleaseEvent(event);
    // Set after the base handler, so every release leaves the links in the hover colour.
    changeLook(m_linkEnterColor, MouseState::Up);
}

void CLXCanClickText::clickLink(const QString& link, int charIndex)
{
    QPointer<CLXCanClickText> self(this);
    // The delegate is told first, then the signal is emitted, then any address opens. Each later
    // step runs only if the view survived the earlier ones.
    if (m_delegate)
        m_delegate->textView(this, link, charIndex);
    if (!self)
        return;
    emit linkClicked(link, charIndex);
    if (!self)
        return;
    const auto address = m_linkAddresses.constFind(link);
    // The address is checked again when it is opened, not only when it was stored.
    if (address != m_linkAddresses.constEnd() && isOpenableAddress(*address))
        Workspace::openURL(*address);
}

void CLXCanClickText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // Elision depends on the viewport width, so a single-line text is rebuilt on every resize. A
    // wrapped text relies on QTextEdit's own reflow.
    if (m_isSingleLine)
        setTitleStyle();
}
