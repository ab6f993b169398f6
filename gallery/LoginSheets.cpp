// Sheets of the sign-in screen: the sign-in and sign-up forms in English and
// German, with refused inputs, and the other panels of the screen.
#include "Gallery.h"

#include "core/CLXSoftWareInfo.h"
#include "platform/UserDefaults.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/controls/CLXImageAndColorButton.h"
#include "ui/login/CLXCodeTextField.h"
#include "ui/login/CLXLoginViewController.h"
#include "ui/login/CLXSecireTextField.h"
#include "ui/login/CLXSignInAnimations.h"

#include <QCoreApplication>
#include <QStackedWidget>

namespace {

using namespace gallery;

const QSize kScreen(400, 580);

// A screen dressed in the language, posed, without a window shake.
QWidget* screen(const QString& language, bool signUp, const std::function<void(CLXLoginViewController*)>& pose)
{
    const QVariant before = UserDefaults::standard().objectForKey("AppleLanguages");
    UserDefaults::standard().setObject("AppleLanguages", QStringList{language});
    CLXSoftWareInfo::singleton().setIsFirstRun(signUp);
    CLXLoginViewController::setDeferral([](int, QObject*, std::function<void()>) {});
    auto* s = new CLXLoginViewController(nullptr);
    s->accoutChooseBtn->hide();
    if (pose)
        pose(s);
    CLXLoginViewController::setDeferral({});
    UserDefaults::standard().setObject("AppleLanguages", before);
    return Page::holder(s, kScreen);
}

QWidget* forms()
{
    auto* page = new Page("Sign-in screen: the two forms", {"sign-in", "sign-up"});
    for (const auto& [name, language] : {std::pair{"English", "en"}, std::pair{"German", "de"}}) {
        page->addRow(name, {screen(language, false, {}), screen(language, true, {})});
    }
    page->addRow("Filled in, refused (English)",
                 {screen("en", false,
                         [](CLXLoginViewController* s) {
                             s->accountTextField->setText("ann@example.com");
                             s->secireTextField->setText("12345");
                             s->signInCloud();
                         }),
                  screen("en", true, [](CLXLoginViewController* s) {
                      s->rigAccountTextField->setText("ann@example.com");
                      s->rigSecireTextField->setText("secret-pw");
                      s->rigPwdSecireTextField->setText("secret-pw");
                      s->rigConfirmSecireTextField->setText("secret-pX");
                      s->rigPwdConfirmSecireTextField->setText("secret-pX");
                      s->rigSecireDisplayTextBtnDown();
                      s->createAccount();
                  })});
    page->addRow("Refused (German)", {screen("de", false, [](CLXLoginViewController* s) { s->signInCloud(); }),
                                      screen("de", true, [](CLXLoginViewController* s) { s->createAccount(); })});
    return page;
}
Register formsSheet({"sign-in-forms", "Sign-in screen: the two forms", forms});

QWidget* panels()
{
    auto* page = new Page("Sign-in screen: the other panels", {"", "", ""});
    page->addRow("Sign-up done, browser sign-in waiting and failed",
                 {screen("en", true,
                         [](CLXLoginViewController* s) {
                             s->contentBox->setCurrentWidget(s->verifySuccessView);
                             // Drawn to its end at once, ring and check.
                             const double scale = CLXAnimation::durationScale();
                             CLXAnimation::setDurationScale(0);
                             s->verifySuccessAnimationView->startAniamtion();
                             QCoreApplication::processEvents();
                             CLXAnimation::setDurationScale(scale);
                         }),
                  screen("en", false,
                         [](CLXLoginViewController* s) {
                             s->contentBox->setCurrentWidget(s->otherLoginView);
                             s->otherLoginAnimationView->startAnimation();
                         }),
                  screen("en", false, [](CLXLoginViewController* s) {
                      s->contentBox->setCurrentWidget(s->otherLoginFailedView);
                  })});
    page->addRow("Two-step code, lock (English, German)",
                 {screen("en", false,
                         [](CLXLoginViewController* s) {
                             s->setSecondVerificationContolStyle();
                             s->inputBox->setCurrentWidget(s->doubleVerificationView);
                             s->contentBox->setCurrentWidget(s->unlockView);
                             s->doubleVerificaFirstNum->setText("4");
                             s->doubleVerificaSecondNum->setText("2");
                         }),
                  screen("en", false, [](CLXLoginViewController* s) { s->addLoginViewOrUnlockView(false); }),
                  screen("de", false, [](CLXLoginViewController* s) { s->addLoginViewOrUnlockView(false); })});
    return page;
}
Register panelsSheet({"sign-in-panels", "Sign-in screen: the other panels", panels});

} // namespace
