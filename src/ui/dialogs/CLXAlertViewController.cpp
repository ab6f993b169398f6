#include "ui/dialogs/CLXAlertViewController.h"

#include "core/CLXSoftWareInfo.h"
#include "core/LocalizedText.h"
#include "core/SkinPalette.h"
#include "core/StringHelper.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXBorderRectAndColorView.h"
#include "ui/controls/CLXGridientButton.h"
#include "ui/controls/CLXLayer.h"
#include "ui/controls/DesignFonts.h"
#include "ui/controls/DesignGeometry.h"
#include "ui/dialogs/CLXAlertSuperView.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <cmath>

namespace {

constexpr double kSlideSeconds = 0.5;

int slideMs()
{
    return int(std::lround(kSlideSeconds * 1000 * CLXAnimation::durationScale()));
}

QLabel* label(QWidget* parent, const QString& name, const QRectF& designFrame, const QFont& font, bool wrap)
{
    auto* field = new QLabel(parent);
    field->setObjectName(name);
    field->setTextFormat(Qt::PlainText);
    field->setFont(font);
    field->setWordWrap(wrap);
    field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DesignGeometry::setDesignFrame(field, designFrame);
    return field;
}

QLabel* image(QWidget* parent, const QString& name, const QRectF& designFrame)
{
    auto* view = new QLabel(parent);
    view->setObjectName(name);
    view->setScaledContents(true);
    DesignGeometry::setDesignFrame(view, designFrame);
    return view;
}

CLXGridientButton* button(QWidget* parent, const QString& name, qreal y)
{
    auto* b = new CLXGridientButton(parent);
    b->setObjectName(name);
    DesignGeometry::setDesignFrame(b, QRectF(0, y, 80, 22));
    return b;
}

CLXBorderRectAndColorView* panel(QWidget* root, const QString& name, QSize size)
{
    auto* p = new CLXBorderRectAndColorView(root);
    p->setObjectName(name);
    p->resize(size);
    p->hide();
    return p;
}

void setColor(QLabel* field, const QString& skinKey)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, SkinPalette(skinKey));
    field->setPalette(palette);
}

void moveY(QWidget* view, qreal designY)
{
    QRectF frame = DesignGeometry::designFrame(view);
    frame.moveTop(designY);
    DesignGeometry::setDesignFrame(view, frame);
}

void moveOrigin(QWidget* view, QPointF designOrigin)
{
    QRectF frame = DesignGeometry::designFrame(view);
    frame.moveTopLeft(designOrigin);
    DesignGeometry::setDesignFrame(view, frame);
}

QImage alertImage()
{
    return Bundle::imageNamed(QStringLiteral("other_alert"));
}

// A localised format: "%@" (or "%1$@", "%2$@") take the arguments in turn.
QString fillFormat(QString format, const QStringList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString positional = QStringLiteral("%%1$@").arg(i + 1);
        if (format.contains(positional))
            format.replace(positional, args[i]);
        else {
            const int at = format.indexOf(QLatin1String("%@"));
            if (at >= 0)
                format.replace(at, 2, args[i]);
        }
    }
    return format;
}

qreal textWidth(const QString& text, const QString& face, qreal size)
{
    return StringHelper::calcuTextBounds(text, DesignFonts::font(face, size)).width();
}

} // namespace

CLXAlertViewController::CLXAlertViewController(QObject* parent) : QObject(parent)
{
    buildPanels();
    for (auto* p : {promptAlertView, promptAlertView2, promptAlertView3, promptBigAlertView3, promptAlertView4,
                    promptBigAlertView4, firstLoginAlertView})
        p->setIsAlertView(true);
}

CLXAlertViewController::~CLXAlertViewController()
{
    // A blocking caller still waiting gets its answer (the last one) now.
    m_endRunloop = true;
    emit answered();
    delete m_root.data();
}

void CLXAlertViewController::buildPanels()
{
    // The interface: a root view at the host's origin holding the seven panels.
    m_root = new QWidget;
    m_root->setObjectName(QStringLiteral("CLXAlertViewController"));
    QWidget* root = m_root;
    const QFont titleFont = DesignFonts::font(QStringLiteral("Helvetica Neue Bold"), 13);
    const QFont detailFont = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);

    promptAlertView = panel(root, QStringLiteral("promptAlertView"), {440, 130});
    promptAlertImage = image(promptAlertView, QStringLiteral("promptAlertImage"), {20, 60, 40, 40});
    promptAlertTitle = label(promptAlertView, QStringLiteral("promptAlertTitle"), {72, 38, 300, 40}, titleFont, true);
    promptAlertButton = button(promptAlertView, QStringLiteral("promptAlertButton"), 15);

    promptAlertView2 = panel(root, QStringLiteral("promptAlertView2"), {440, 130});
    promptAlertImage2 = image(promptAlertView2, QStringLiteral("promptAlertImage2"), {20, 60, 40, 40});
    promptAlertTitle2 = label(promptAlertView2, QStringLiteral("promptAlertTitle2"), {72, 38, 300, 40}, titleFont, true);
    promptAlertCancelBtn = button(promptAlertView2, QStringLiteral("promptAlertCancelBtn"), 15);
    promptAlertOKBtn = button(promptAlertView2, QStringLiteral("promptAlertOKBtn"), 15);

    promptAlertView3 = panel(root, QStringLiteral("promptAlertView3"), {440, 150});
    promptAlertImage3 = image(promptAlertView3, QStringLiteral("promptAlertImage3"), {20, 80, 40, 40});
    promptAlertTitle3 = label(promptAlertView3, QStringLiteral("promptAlertTitle3"), {72, 80, 300, 20}, titleFont, false);
    promptAlertSubTitle3 =
        label(promptAlertView3, QStringLiteral("promptAlertSubTitle3"), {72, 56, 300, 36}, detailFont, true);
    promptAlertButton3 = button(promptAlertView3, QStringLiteral("promptAlertButton3"), 15);

    promptBigAlertView3 = panel(root, QStringLiteral("promptBigAlertView3"), {520, 190});
    promptBigAlertImage3 = image(promptBigAlertView3, QStringLiteral("promptBigAlertImage3"), {20, 87, 40, 40});
    promptBigAlertTitle3 =
        label(promptBigAlertView3, QStringLiteral("promptBigAlertTitle3"), {72, 99, 365, 40}, titleFont, true);
    promptBigAlertSubTitle3 =
        label(promptBigAlertView3, QStringLiteral("promptBigAlertSubTitle3"), {72, 62, 420, 54}, detailFont, true);
    promptBigAlertButton3 = button(promptBigAlertView3, QStringLiteral("promptBigAlertButton3"), 15);

    promptAlertView4 = panel(root, QStringLiteral("promptAlertView4"), {440, 150});
    promptAlertImage4 = image(promptAlertView4, QStringLiteral("promptAlertImage4"), {20, 80, 40, 40});
    promptAlertTitle4 = label(promptAlertView4, QStringLiteral("promptAlertTitle4"), {72, 80, 300, 20}, titleFont, false);
    promptAlertSubTitle4 =
        label(promptAlertView4, QStringLiteral("promptAlertSubTitle4"), {72, 56, 300, 36}, detailFont, true);
    promptAlertCancelBtn4 = button(promptAlertView4, QStringLiteral("promptAlertCancelBtn4"), 15);
    promptAlertOKBtn4 = button(promptAlertView4, QStringLiteral("promptAlertOKBtn4"), 15);

    promptBigAlertView4 = panel(root, QStringLiteral("promptBigAlertView4"), {520, 190});
    promptBigAlertImage4 = image(promptBigAlertView4, QStringLiteral("promptBigAlertImage4"), {20, 87, 40, 40});
    promptBigAlertTitle4 =
        label(promptBigAlertView4, QStringLiteral("promptBigAlertTitle4"), {72, 99, 365, 40}, titleFont, true);
    promptBigAlertSubTitle4 =
        label(promptBigAlertView4, QStringLiteral("promptBigAlertSubTitle4"), {72, 62, 420, 54}, detailFont, true);
    promptBigAlertCancelBtn4 = button(promptBigAlertView4, QStringLiteral("promptBigAlertCancelBtn4"), 15);
    promptBigAlertOKBtn4 = button(promptBigAlertView4, QStringLiteral("promptBigAlertOKBtn4"), 15);

    firstLoginAlertView = panel(root, QStringLiteral("firstLoginAlertView"), {520, 340});
    loginBgImageView = image(firstLoginAlertView, QStringLiteral("loginBgImageView"), {5, 5, 510, 330});
    loginTitleLabel = label(firstLoginAlertView, QStringLiteral("loginTitleLabel"), {40, 250, 440, 60},
                            DesignFonts::font(QStringLiteral("Helvetica Neue Medium"), 20), true);
    loginTitleLabel->setTextFormat(Qt::RichText);
    loginPromptLabel = label(firstLoginAlertView, QStringLiteral("loginPromptLabel"), {40, 205, 440, 40},
                             detailFont, true);
    const qreal pointY[] = {175, 150, 125, 100};
    QLabel** points[] = {&loginPromptLabel1, &loginPromptLabel2, &loginPromptLabel3, &loginPromptLabel4};
    for (int i = 0; i < 4; ++i)
        *points[i] = label(firstLoginAlertView, QStringLiteral("loginPromptLabel%1").arg(i + 1),
                           {52, pointY[i], 428, 22}, detailFont, false);
    confirmBtn = new CLXGridientButton(firstLoginAlertView);
    confirmBtn->setObjectName(QStringLiteral("confirmBtn"));
    DesignGeometry::setDesignFrame(confirmBtn, QRectF(190, 30, 140, 36));
}

// ---- Placement

void CLXAlertViewController::setupAlertRect(QWidget* p)
{
    if (auto* bordered = qobject_cast<CLXBorderRectAndColorView*>(p))
        bordered->setBackground(SkinPalette(QStringLiteral("mainView_bgColor")));
    CLXLayer::layerFor(p);
    const QSizeF b = m_root->size();
    const int w = p->width();
    // Centred, its bottom edge on the root view's top edge.
    DesignGeometry::setDesignFrame(p, QRectF(std::ceil((b.width() - w) / 2), b.height(), w, p->height()));
}

void CLXAlertViewController::loadAlertView(CLXAlertSuperView* host, CLXBorderRectAndColorView* p)
{
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("Enable_ChangeLanguage"), nullptr, {},
                                                         QStringLiteral("close"));
    setupAlertRect(p);
    if (p->parentWidget() != m_root)
        p->setParent(m_root);
    p->show();
    p->raise();
    p->setProperty("alertSlidingOut", false);
    const int h = p->height();
    CLXLayer* layer = CLXLayer::layerFor(p);
    layer->addAnimation(*CLXAnimation::moveY(float(kSlideSeconds), 0, int(10 - h), 0), QStringLiteral("moveY"));
    const quint64 serial = p->property("alertSerial").toULongLong() + 1;
    p->setProperty("alertSerial", serial);
    QPointer<CLXBorderRectAndColorView> guard(p);
    QPointer<CLXAlertSuperView> hostGuard(host);
    QTimer::singleShot(slideMs(), this, [guard, hostGuard, serial] {
        if (!guard || guard->property("alertSerial").toULongLong() != serial)
            return;
        CLXLayer::layerFor(guard)->removeAnimationForKey(QStringLiteral("moveY"));
        const QSizeF hs = hostGuard ? QSizeF(hostGuard->size()) : QSizeF(guard->parentWidget()->size());
        const int w = guard->width();
        // Hanging from the host's top edge, its top 10 points beyond it.
        DesignGeometry::setDesignFrame(
            guard, QRectF(std::ceil((hs.width() - w) / 2), hs.height() - guard->height() + 10, w, guard->height()));
    });
}

void CLXAlertViewController::unloadAlertView(CLXBorderRectAndColorView* p)
{
    if (!p || p->isHidden() || p->property("alertSlidingOut").toBool())
        return;
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("Enable_ChangeLanguage"), nullptr, {},
                                                         QStringLiteral("open"));
    p->setProperty("alertSlidingOut", true);
    CLXLayer::layerFor(p)->addAnimation(*CLXAnimation::moveY(float(kSlideSeconds), 0, int(p->height()), 1),
                                        QStringLiteral("moveY"));
    const quint64 serial = p->property("alertSerial").toULongLong() + 1;
    p->setProperty("alertSerial", serial);
    QPointer<CLXBorderRectAndColorView> guard(p);
    QTimer::singleShot(slideMs(), this, [this, guard, serial] {
        if (!guard || guard->property("alertSerial").toULongLong() != serial)
            return;
        CLXLayer::layerFor(guard)->removeAnimationForKey(QStringLiteral("moveY"));
        guard->setProperty("alertSlidingOut", false);
        const QSizeF m = m_mainView ? QSizeF(m_mainView->size()) : QSizeF(m_root->size());
        const int w = guard->width();
        DesignGeometry::setDesignFrame(guard,
                                       QRectF(std::ceil((m.width() - w) / 2), m.height(), w, guard->height()));
        guard->hide();
        // The host is idle again once no other panel of this controller is up in it.
        for (QWidget* child : m_root->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisibleTo(m_root))
                return;
        }
        m_root->setParent(nullptr);
    });
}

// ---- Opening

bool CLXAlertViewController::open(CLXAlertSuperView* host, CLXBorderRectAndColorView* p)
{
    if (!host || !m_root)
        return false;
    host->raise();
    m_mainView = host;
    CLXLayer::layerFor(host);
    m_root->setParent(host);
    m_root->setGeometry(QRect(QPoint(0, 0), host->size()));
    m_root->show();
    loadAlertView(host, p);
    return true;
}

void CLXAlertViewController::styleOkButton(CLXGridientButton* b, const QString& title, float size)
{
    auto c = [](const char* key) { return SkinPalette(QLatin1String(key)); };
    b->setIsLeftRightGridient(true, c("okBtn_normal_leftColor"), c("okBtn_normal_rightColor"),
                              c("okBtn_enter_leftColor"), c("okBtn_enter_rightColor"), c("okBtn_down_leftColor"),
                              c("okBtn_down_rightColor"), c("okBtn_forbiden_leftColor"),
                              c("okBtn_forbiden_rightColor"));
    const QColor t = c("btnTitle_hightLight_Color");
    b->setButtonTitle(title, t, t, t, t, size, false);
    b->setTarget(this);
}

void CLXAlertViewController::styleCancelButton(CLXGridientButton* b, const QString& title)
{
    auto c = [](const char* key) { return SkinPalette(QLatin1String(key)); };
    b->setIsLeftRightGridient(true, c("cancelBtn_normal_FillColor"), c("cancelBtn_normal_FillColor"),
                              c("cancelBtn_enter_leftColor"), c("cancelBtn_enter_rightColor"),
                              c("cancelBtn_down_leftColor"), c("cancelBtn_down_rightColor"),
                              c("cancelBtn_forbiden_FillColor"), c("cancelBtn_forbiden_FillColor"));
    b->setButtonBorder(true, c("cancelBtn_normal_borderColor"), Qt::transparent, Qt::transparent,
                       c("cancelBtn_forbiden_borderColor"), 1);
    const QColor h = c("btnTitle_hightLight_Color");
    b->setButtonTitle(title, c("text_normalColor"), h, h, h, 12, false);
    b->setTarget(this);
}

void CLXAlertViewController::placeButtons(CLXBorderRectAndColorView* p, CLXGridientButton* ok,
                                          CLXGridientButton* cancel)
{
    float measured = float(textWidth(ok->buttonTitle(), QStringLiteral("Helvetica Neue"), 12));
    if (cancel)
        measured = std::max(measured, float(textWidth(cancel->buttonTitle(), QStringLiteral("Helvetica Neue"), 12)));
    const float w = measured + 40 > 80 ? measured + 40 : 80.0f;
    const qreal okY = DesignGeometry::designFrame(ok).y();
    const qreal okX = std::ceil(p->width() - w - 20);
    DesignGeometry::setDesignFrame(ok, QRectF(okX, okY, std::ceil(w), 22));
    if (cancel)
        DesignGeometry::setDesignFrame(cancel, QRectF(std::ceil(okX - 15 - w), okY, std::ceil(w), 22));
}

void CLXAlertViewController::showAlertText(const QString& title, const QString& buttonText, CLXAlertSuperView* host)
{
    if (!open(host, promptAlertView))
        return;
    promptAlertImage->setPixmap(QPixmap::fromImage(alertImage()));
    promptAlertTitle->setText(title);
    setColor(promptAlertTitle, QStringLiteral("text_normalColor"));
    styleOkButton(promptAlertButton, buttonText);
    promptAlertButton->setAction("closePromptAlertView");
    const qreal tw = textWidth(title, QStringLiteral("Helvetica Neue Bold"), 13);
    moveOrigin(promptAlertImage, tw > 561 ? QPointF(20, 70) : QPointF(20, 60));
    moveY(promptAlertTitle, tw <= 279 ? 38 : tw <= 561 ? 49 : 60);
    placeButtons(promptAlertView, promptAlertButton, nullptr);
}

int CLXAlertViewController::showAlertTextWithCancelButtonWithOKButtonWithSuperView(const QString& title,
                                                                                  const QString& cancel,
                                                                                  const QString& ok,
                                                                                  CLXAlertSuperView* host)
{
    if (!host)
        return AlertCancel;
    m_endRunloop = false;
    if (!open(host, promptAlertView2))
        return AlertCancel;
    promptAlertImage2->setPixmap(QPixmap::fromImage(alertImage()));
    promptAlertTitle2->setText(title);
    setColor(promptAlertTitle2, QStringLiteral("text_normalColor"));
    styleOkButton(promptAlertOKBtn, ok);
    promptAlertOKBtn->setAction("promptAlertViewOkButtonClick");
    styleCancelButton(promptAlertCancelBtn, cancel);
    promptAlertCancelBtn->setAction("promptAlertViewCancelButtonClick");
    const qreal tw = textWidth(title, QStringLiteral("Helvetica Neue Bold"), 13);
    moveOrigin(promptAlertImage2, tw > 561 ? QPointF(20, 70) : QPointF(20, 60));
    moveY(promptAlertTitle2, tw <= 279 ? 38 : tw <= 561 ? 49 : 60);
    placeButtons(promptAlertView2, promptAlertOKBtn, promptAlertCancelBtn);
    return waitForAnswer();
}

void CLXAlertViewController::fillTitleDetail(bool big, QLabel* img, QLabel* title, QLabel* detail,
                                             const QString& titleText, const QString& detailText, qreal tw)
{
    img->setPixmap(QPixmap::fromImage(alertImage()));
    title->setText(titleText);
    setColor(title, QStringLiteral("text_normalColor"));
    detail->setText(detailText);
    setColor(detail, QStringLiteral("text_explainColor"));
    if (!big) {
        moveY(title, tw <= 561 ? 80 : 76);
        moveY(detail, tw <= 279 ? 56 : tw <= 561 ? 38 : 36);
        return;
    }
    if (tw <= 344) {
        moveOrigin(img, {20, 87});
        moveY(title, 99);
        moveY(detail, 62);
    } else if (tw <= 690) {
        moveOrigin(img, {20, 90});
        moveY(title, 102);
        moveY(detail, 42);
    } else {
        moveOrigin(img, {20, 94});
        moveY(title, 106);
        moveY(detail, 46);
    }
}

namespace {
bool usesBigPanel(qreal tw, qreal dw)
{
    return (tw > 279 && dw > 279) || dw > 561;
}
} // namespace

void CLXAlertViewController::showAlertTextWithAlertSubTextWithAlertButtonWithSuperView(const QString& title,
                                                                                      const QString& detail,
                                                                                      const QString& buttonText,
                                                                                      CLXAlertSuperView* host)
{
    const qreal tw = textWidth(title, QStringLiteral("Helvetica Neue Bold"), 13);
    const qreal dw = textWidth(detail, QStringLiteral("Helvetica Neue"), 12);
    const bool big = usesBigPanel(tw, dw);
    CLXBorderRectAndColorView* p = big ? promptBigAlertView3 : promptAlertView3;
    if (!open(host, p))
        return;
    CLXGridientButton* b = big ? promptBigAlertButton3 : promptAlertButton3;
    fillTitleDetail(big, big ? promptBigAlertImage3 : promptAlertImage3, big ? promptBigAlertTitle3 : promptAlertTitle3,
                    big ? promptBigAlertSubTitle3 : promptAlertSubTitle3, title, detail, tw);
    styleOkButton(b, buttonText);
    b->setAction(big ? "closePromptBigAlertView3" : "closePromptAlertView3");
    placeButtons(p, b, nullptr);
}

int CLXAlertViewController::showAlertText(const QString& title, const QString& detail, const QString& cancel,
                                          const QString& ok, CLXAlertSuperView* host)
{
    if (!host)
        return AlertCancel;
    const qreal tw = textWidth(title, QStringLiteral("Helvetica Neue Bold"), 13);
    const qreal dw = textWidth(detail, QStringLiteral("Helvetica Neue"), 12);
    const bool big = usesBigPanel(tw, dw);
    CLXBorderRectAndColorView* p = big ? promptBigAlertView4 : promptAlertView4;
    m_endRunloop = false;
    if (!open(host, p))
        return AlertCancel;
    fillTitleDetail(big, big ? promptBigAlertImage4 : promptAlertImage4, big ? promptBigAlertTitle4 : promptAlertTitle4,
                    big ? promptBigAlertSubTitle4 : promptAlertSubTitle4, title, detail, tw);
    CLXGridientButton* okButton = big ? promptBigAlertOKBtn4 : promptAlertOKBtn4;
    CLXGridientButton* cancelButton = big ? promptBigAlertCancelBtn4 : promptAlertCancelBtn4;
    styleOkButton(okButton, ok);
    okButton->setAction(big ? "titlePromptBigAlertViewOkButtonClick" : "titlePromptAlertViewOkButtonClick");
    styleCancelButton(cancelButton, cancel);
    cancelButton->setAction(big ? "titlePromptBigAlertViewCancelButtonClick"
                                : "titlePromptAlertViewCancelButtonClick");
    placeButtons(p, okButton, cancelButton);
    return waitForAnswer();
}

void CLXAlertViewController::showAlertSuperView(CLXAlertSuperView* host)
{
    if (!open(host, firstLoginAlertView))
        return;
    CLXLayer::layerFor(loginBgImageView)->setCornerRadius(5);
    styleOkButton(confirmBtn, LocalizedText(QStringLiteral("NewGuide_Button")), 16);
    confirmBtn->setAction("closeFirstLoginAlertView");

    const QString t1 = LocalizedText(QStringLiteral("NewGuide_Title1"));
    const bool japanese = CLXSoftWareInfo::singleton().chooseLanguageType() == LanguageType::Japanese;
    const QString t2 = japanese ? LocalizedText(QStringLiteral("NewGuide_Title2")) : QString();
    QString format = LocalizedText(QStringLiteral("NewGuide_Title"));
    const QString text = fillFormat(format, japanese ? QStringList{t1, t2} : QStringList{t1});
    // Escape once, then colour the first occurrence of each inserted name.
    const QString normal = SkinPalette(QStringLiteral("text_normalColor")).name();
    const QString link = SkinPalette(QStringLiteral("text_click_normalColor")).name();
    QString html = text.toHtmlEscaped();
    for (const QString& name : japanese ? QStringList{t1, t2} : QStringList{t1}) {
        const QString escaped = name.toHtmlEscaped();
        const int at = escaped.isEmpty() ? -1 : html.indexOf(escaped);
        if (at < 0)
            continue;
        html.replace(at, escaped.size(),
                     QStringLiteral("<span style=\"color:%1\">%2</span>").arg(link, escaped));
    }
    loginTitleLabel->setText(QStringLiteral("<div style=\"color:%1; line-height:120%%\">%2</div>").arg(normal, html));
    loginPromptLabel->setText(LocalizedText(QStringLiteral("NewGuide_Description")));
    QLabel* points[] = {loginPromptLabel1, loginPromptLabel2, loginPromptLabel3, loginPromptLabel4};
    for (int i = 0; i < 4; ++i)
        points[i]->setText(LocalizedText(QStringLiteral("NewGuide_Point%1").arg(i + 1)));
    for (QLabel* field : {loginPromptLabel, loginPromptLabel1, loginPromptLabel2, loginPromptLabel3, loginPromptLabel4})
        setColor(field, QStringLiteral("text_explainColor"));
}

// ---- Answers

namespace {

// While a blocking alert waits, only its own window takes the user's input: clicks,
// keys and the wheel meant for any other window are dropped.
class WindowInputLock : public QObject {
public:
    explicit WindowInputLock(QWidget* window) : m_window(window)
    {
        if (m_window)
            qApp->installEventFilter(this);
    }
    ~WindowInputLock() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        return m_window && widget && widget->window() != m_window;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

int CLXAlertViewController::waitForAnswer()
{
    QPointer<CLXAlertViewController> self(this);
    if (!m_endRunloop) {
        const WindowInputLock lock(m_mainView ? m_mainView->window() : nullptr);
        QEventLoop loop;
        connect(this, &CLXAlertViewController::answered, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::DialogExec);
    }
    // The controller may have gone while the loop ran (its owner was released).
    return self ? m_result : AlertCancel;
}

void CLXAlertViewController::answer(int result, CLXBorderRectAndColorView* p)
{
    m_result = result;
    m_endRunloop = true;
    unloadAlertView(p);
    emit answered();
}

void CLXAlertViewController::closeAndTellDelegate(CLXBorderRectAndColorView* p)
{
    unloadAlertView(p);
    if (m_isBackMainView && m_delegate)
        m_delegate->backMainWindowAlertViewBtnDown();
}

void CLXAlertViewController::closePromptAlertView() { unloadAlertView(promptAlertView); }
void CLXAlertViewController::promptAlertViewOkButtonClick() { answer(AlertOK, promptAlertView2); }
void CLXAlertViewController::promptAlertViewCancelButtonClick() { answer(AlertCancel, promptAlertView2); }
void CLXAlertViewController::closePromptAlertView3() { closeAndTellDelegate(promptAlertView3); }
void CLXAlertViewController::closePromptBigAlertView3() { closeAndTellDelegate(promptBigAlertView3); }
void CLXAlertViewController::titlePromptAlertViewOkButtonClick() { answer(AlertOK, promptAlertView4); }
void CLXAlertViewController::titlePromptAlertViewCancelButtonClick() { answer(AlertCancel, promptAlertView4); }
void CLXAlertViewController::titlePromptBigAlertViewOkButtonClick() { answer(AlertOK, promptBigAlertView4); }
void CLXAlertViewController::titlePromptBigAlertViewCancelButtonClick() { answer(AlertCancel, promptBigAlertView4); }
void CLXAlertViewController::closeFirstLoginAlertView() { unloadAlertView(firstLoginAlertView); }
