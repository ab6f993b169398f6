/*
 * A line edit that reports typing, presses and a bare Tab as notifications on the default centre,
 * and can draw its own blinking caret in a chosen colour. Setting a colour, directly or from the
 * cell on focus-in, installs FieldStyle, which zeroes the toolkit caret's width so that
 * paintEvent's one-pixel line is the only caret. restartCaret drives the blink timer that flips
 * m_caretShown. A window-activation observer, removed in the destructor, runs the clipboard rule.
 */
#include "ui/controls/CLXCustomTextFiled.h"

#include "ui/windows/WindowNotifications.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>

#include <cmath>

const QString CLXCustomTextFiled::TextFiledChange = QStringLiteral("TextFiled Change");
const QString CLXCustomTextFiled::InsetTab = QStringLiteral("Inset_Tab");
const QString CLXCustomTextFiled::EditEnd = QStringLiteral("Edit_End");
const QString CLXCustomTextFiled::TextFiledMouseDown = QStringLiteral("TextFiled_Mouse_Down");

namespace {

// The application's style, with no caret of its own for a field that draws its
// own, and a bullet the bundled face has for secure text.
class FieldStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // qobject_cast gives null for any other widget, so only this field's toolkit caret is
        // hidden, and only once the field has a valid colour to draw its own.
        const auto* field = qobject_cast<const CLXCustomTextFiled*>(widget);
        if (metric == PM_TextCursorWidth && field && field->insertionPointColor().isValid())
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

CLXCustomTextFiled* CLXCustomTextFieldCell::setUpFieldEditorAttributes(CLXCustomTextFiled* editor) const
{
    if (editor && m_cursorColor.isValid())
        editor->setInsertionPointColor(m_cursorColor);
    return editor;
}

CLXCustomTextFiled::CLXCustomTextFiled(QWidget* parent) : QLineEdit(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // textEdited fires for the user's edits only, not for setText, so text taken from the
    // clipboard posts no change notification.
    connect(this, &QLineEdit::textEdited, this, [this] { post(TextFiledChange); });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { restartCaret(); });
    connect(this, &QLineEdit::textChanged, this, [this] { restartCaret(); });
    m_caretBlink.setParent(this);
    connect(&m_caretBlink, &QTimer::timeout, this, [this] {
        m_caretShown = !m_caretShown;
        update();
    });
    // Every field listens; the clipboard rule acts only where the owner asked for it.
    m_observers.add(WindowNotifications::MainWindowBecomeKeyWindow, [this](const Notification&) {
        becomeKeyWindow();
    });
}

CLXCustomTextFiled::~CLXCustomTextFiled()
{
    // Unregistering here keeps the observer's lambda from calling becomeKeyWindow on a destroyed
    // field.
    m_observers.removeAll();
}

void CLXCustomTextFiled::post(const QString& name)
{
    // Casting to QObject* first stores the variant under the QObject* type, so receivers can read
    // it with value<QObject*>() whatever the field's class.
    QObject* self = this;
    NotificationCenter::defaultCenter().postNotification(name, self, {}, QVariant::fromValue(self));
}

void CLXCustomTextFiled::setSecureTextEntry(bool secure)
{
    m_secure = secure;
    // The password echo keeps the text off the screen, the clipboard, drags and
    // the input method.
    useFieldStyle();
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    setDragEnabled(false);
}

QVariant CLXCustomTextFiled::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Only the text-bearing queries are blanked; the cursor rectangle, which paintEvent uses to
    // place its caret, still passes through.
    if (m_secure) {
        switch (query) {
        case Qt::ImSurroundingText:
        case Qt::ImCurrentSelection:
        case Qt::ImTextBeforeCursor:
        case Qt::ImTextAfterCursor: return QString();
        default: break;
        }
    }
    return QLineEdit::inputMethodQuery(query);
}

void CLXCustomTextFiled::becomeKeyWindow()
{
    if (m_secure || !m_needPasteboardContent || !isEnabled())
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText())
        return;
    const QString text = data->text();
    // The match is case-sensitive and replaces the whole text; text starting with "HTTP" in
    // capitals is left alone.
    if (text.startsWith(QLatin1String("http")))
        setText(text);
}

bool CLXCustomTextFiled::event(QEvent* event)
{
    // Tab is caught here because the widget's generic key handling moves the focus on Tab before
    // keyPressEvent sees it. The keypad flag is masked off so a keypad Tab counts as bare; with
    // Shift or any other modifier the key passes on.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier) {
            // The field's own Tab: the screen moves the focus on these.
            post(InsetTab);
            post(EditEnd);
            key->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CLXCustomTextFiled::mousePressEvent(QMouseEvent* event)
{
    // Posted before the base handler, so listeners hear of the press before the cursor moves or a
    // selection starts.
    post(TextFiledMouseDown);
    QLineEdit::mousePressEvent(event);
}

void CLXCustomTextFiled::setInsertionPointColor(const QColor& colour)
{
    m_insertionPointColor = colour;
    // The toolkit's caret inverts what is below; ours is drawn in this colour.
    useFieldStyle();
    restartCaret();
}

void CLXCustomTextFiled::useFieldStyle()
{
    // setStyle does not hand the style over to the widget, so parenting it to the field ties its
    // lifetime to the field.
    if (!m_fieldStyle) {
        m_fieldStyle = new FieldStyle;
        m_fieldStyle->setParent(this);
        setStyle(m_fieldStyle);
    } else {
        // The style's answers changed: let the field ask again.
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(this, &change);
    }
}

void CLXCustomTextFiled::restartCaret()
{
    m_caretShown = true;
    // Each tick flips the caret, so half the flash time gives one on-off cycle per flash time:
    // 1000 ms toggles every 500 ms. A flash time of zero or less, no colour or no focus stops the
    // timer and leaves the caret solid.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && m_insertionPointColor.isValid() && flash > 0)
        m_caretBlink.start(flash / 2);
    else
        m_caretBlink.stop();
    update();
}

void CLXCustomTextFiled::focusInEvent(QFocusEvent* event)
{
    // The cell's colour goes in before the base focus-in, so the field style is in place when the
    // caret first shows.
    m_cell.setUpFieldEditorAttributes(this);
    QLineEdit::focusInEvent(event);
    restartCaret();
}

void CLXCustomTextFiled::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Without focus paintEvent draws no custom caret, so this repaint erases the last one.
    m_caretBlink.stop();
    update();
}

void CLXCustomTextFiled::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!m_insertionPointColor.isValid() || !hasFocus() || !m_caretShown || hasSelectedText() || isReadOnly())
        return;
    const QRectF caret = inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    if (caret.isNull())
        return;
    QPainter painter(this);
    // The line is one pixel wide at the floor of the cursor rectangle's centre: a rectangle from x
    // 10 to 11 has centre 10.5, so the line covers x 10.
    painter.fillRect(QRectF(std::floor(caret.center().x()), caret.top(), 1, caret.height()), m_insertionPointColor);
}
