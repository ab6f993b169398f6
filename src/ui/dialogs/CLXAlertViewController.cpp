#include "ui/dialogs/CLXAlertViewController.h"

#include "ui_CLXAlertViewController.h"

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
#include "ui/controls/LabelImage.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXDialogButtons.h"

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

CLXAlertViewController::CLXAlertViewController(QObject* parent)
    : QObject(parent), m_ui(std::make_unique<Ui::CLXAlertViewController>())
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
    // The interface file: a root view at the host's origin holding the seven panels.
    m_root = new QWidget;
    m_ui->setupUi(m_root);
    Ui::CLXAlertViewController& ui = *m_ui;
    promptAlertView = ui.promptAlertView;
    promptAlertImage = ui.promptAlertImage;
    promptAlertTitle = ui.promptAlertTitle;
    promptAlertButton = ui.promptAlertButton;
    promptAlertView2 = ui.promptAlertView2;
    promptAlertImage2 = ui.promptAlertImage2;
    promptAlertTitle2 = ui.promptAlertTitle2;
    promptAlertCancelBtn = ui.promptAlertCancelBtn;
    promptAlertOKBtn = ui.promptAlertOKBtn;
    promptAlertView3 = ui.promptAlertView3;
    promptAlertImage3 = ui.promptAlertImage3;
    promptAlertTitle3 = ui.promptAlertTitle3;
    promptAlertSubTitle3 = ui.promptAlertSubTitle3;
    promptAlertButton3 = ui.promptAlertButton3;
    promptBigAlertView3 = ui.promptBigAlertView3;
    promptBigAlertImage3 = ui.promptBigAlertImage3;
    promptBigAlertTitle3 = ui.promptBigAlertTitle3;
    promptBigAlertSubTitle3 = ui.promptBigAlertSubTitle3;
    promptBigAlertButton3 = ui.promptBigAlertButton3;
    promptAlertView4 = ui.promptAlertView4;
    promptAlertImage4 = ui.promptAlertImage4;
    promptAlertTitle4 = ui.promptAlertTitle4;
    promptAlertSubTitle4 = ui.promptAlertSubTitle4;
    promptAlertCancelBtn4 = ui.promptAlertCancelBtn4;
    promptAlertOKBtn4 = ui.promptAlertOKBtn4;
    promptBigAlertView4 = ui.promptBigAlertView4;
    promptBigAlertImage4 = ui.promptBigAlertImage4;
    promptBigAlertTitle4 = ui.promptBigAlertTitle4;
    promptBigAlertSubTitle4 = ui.promptBigAlertSubTitle4;
    promptBigAlertCancelBtn4 = ui.promptBigAlertCancelBtn4;
    promptBigAlertOKBtn4 = ui.promptBigAlertOKBtn4;
    firstLoginAlertView = ui.firstLoginAlertView;
    loginBgImageView = ui.loginBgImageView;
    loginTitleLabel = ui.loginTitleLabel;
    loginPromptLabel = ui.loginPromptLabel;
    loginPromptLabel1 = ui.loginPromptLabel1;
    loginPromptLabel2 = ui.loginPromptLabel2;
    loginPromptLabel3 = ui.loginPromptLabel3;
    loginPromptLabel4 = ui.loginPromptLabel4;
    confirmBtn = ui.confirmBtn;

    // The design's faces map onto the bundled ones in code.
    const QFont titleFont = DesignFonts::font(QStringLiteral("Helvetica Neue Bold"), 13);
    const QFont detailFont = DesignFonts::font(QStringLiteral("Helvetica Neue"), 12);
    for (QLabel* title : {promptAlertTitle, promptAlertTitle2, promptAlertTitle3, promptBigAlertTitle3,
                          promptAlertTitle4, promptBigAlertTitle4})
        title->setFont(titleFont);
    for (QLabel* detail : {promptAlertSubTitle3, promptBigAlertSubTitle3, promptAlertSubTitle4,
                           promptBigAlertSubTitle4, loginPromptLabel, loginPromptLabel1, loginPromptLabel2,
                           loginPromptLabel3, loginPromptLabel4})
        detail->setFont(detailFont);
    loginTitleLabel->setFont(DesignFonts::font(QStringLiteral("Helvetica Neue Medium"), 20));
    // Every panel waits out of sight until a presentation slides it in.
    for (auto* p : {promptAlertView, promptAlertView2, promptAlertView3, promptBigAlertView3, promptAlertView4,
                    promptBigAlertView4, firstLoginAlertView})
        p->hide();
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
    CLXDialogButtons::styleOk(b, title, this, size);
}

void CLXAlertViewController::styleCancelButton(CLXGridientButton* b, const QString& title)
{
    CLXDialogButtons::styleCancel(b, title, this);
}

void CLXAlertViewController::placeButtons(CLXBorderRectAndColorView* p, CLXGridientButton* ok,
                                          CLXGridientButton* cancel)
{
    CLXDialogButtons::place(p, ok, cancel);
}

void CLXAlertViewController::showAlertText(const QString& title, const QString& buttonText, CLXAlertSuperView* host)
{
    if (!open(host, promptAlertView))
        return;
    LabelImage::set(promptAlertImage, alertImage());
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
    LabelImage::set(promptAlertImage2, alertImage());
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
    LabelImage::set(img, alertImage());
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
