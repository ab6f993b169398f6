// Sheet of the in-window alerts: each presentation hanging from the top edge of a
// host, as the main window shows it.
#include "Gallery.h"

#include "core/LocalizedText.h"
#include "ui/controls/CLXAnimation.h"
#include "ui/dialogs/CLXAlertSuperView.h"
#include "ui/dialogs/CLXAlertViewController.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

using namespace gallery;

QString text(const char* key)
{
    return LocalizedText(QLatin1String(key));
}

// A host of the given size with one presentation in it, taken as a picture once the
// panel has landed. A blocking presentation is pictured from inside its wait and
// then answered.
QLabel* alertCell(Page* page, QSize hostSize, std::function<void(CLXAlertViewController*, CLXAlertSuperView*)> present,
                  bool blocking = false)
{
    auto* label = new QLabel;
    label->setFixedSize(hostSize);
    page->whenShown([label, hostSize, present, blocking] {
        const double scale = CLXAnimation::durationScale();
        CLXAnimation::setDurationScale(0);
        QWidget window;
        window.resize(hostSize);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(232, 234, 238));
        window.setPalette(palette);
        auto* host = new CLXAlertSuperView(&window);
        host->setGeometry(window.rect());
        window.show();
        CLXAlertViewController alert;
        auto picture = [label, &window] {
            QCoreApplication::processEvents();
            label->setPixmap(window.grab());
        };
        if (blocking) {
            // Two turns: the first lets the panel land, the second pictures and answers.
            QTimer::singleShot(0, &alert, [&alert, picture] {
                QTimer::singleShot(0, &alert, [&alert, picture] {
                    picture();
                    alert.promptAlertViewOkButtonClick();
                    alert.titlePromptAlertViewOkButtonClick();
                    alert.titlePromptBigAlertViewOkButtonClick();
                });
            });
            present(&alert, host);
        } else {
            present(&alert, host);
            QCoreApplication::processEvents();
            picture();
        }
        CLXAnimation::setDurationScale(scale);
    });
    return label;
}

QWidget* alerts()
{
    auto* page = new Page("In-window alerts", {"", ""});
    const QSize small(560, 170);
    const QSize big(600, 210);
    page->addRow("Title, one button (one line; two lines)",
                 {alertCell(page, small,
                            [](CLXAlertViewController* a, CLXAlertSuperView* h) {
                                a->showAlertText(text("MainTopTips_softoffLine"), text("Button_Yes"), h);
                            }),
                  alertCell(page, small, [](CLXAlertViewController* a, CLXAlertSuperView* h) {
                      a->showAlertText(QStringLiteral("The network is unavailable. Please check your connection "
                                                      "and try again in a moment."),
                                       text("Button_Yes"), h);
                  })});
    page->addRow("Title, Cancel and OK (blocking)",
                 {alertCell(
                     page, small,
                     [](CLXAlertViewController* a, CLXAlertSuperView* h) {
                         a->showAlertTextWithCancelButtonWithOKButtonWithSuperView(
                             text("CWTip_ExitCloud"), text("Button_Cancel"), text("Mouse_Right_Menu_6"), h);
                     },
                     true),
                  nullptr});
    page->addRow("Title and detail, one button (small; big)",
                 {alertCell(page, small,
                            [](CLXAlertViewController* a, CLXAlertSuperView* h) {
                                a->showAlertTextWithAlertSubTextWithAlertButtonWithSuperView(
                                    text("Account_Failure_TextString"), text("CWTip_FileNotExist"), text("Button_Yes"),
                                    h);
                            }),
                  alertCell(page, big, [](CLXAlertViewController* a, CLXAlertSuperView* h) {
                      a->showAlertTextWithAlertSubTextWithAlertButtonWithSuperView(
                          QStringLiteral("The cloud could not be removed from your account right now"),
                          QStringLiteral("The account service did not answer. Check the connection and try again; "
                                         "the cloud stays linked until it is removed."),
                          text("Button_Yes"), h);
                  })});
    page->addRow("Title and detail, Cancel and OK (small; big; blocking)",
                 {alertCell(
                      page, small,
                      [](CLXAlertViewController* a, CLXAlertSuperView* h) {
                          a->showAlertText(text("CWTip_ExitCloud"), text("CWTip_ExitCloud1"), text("Button_No"),
                                           text("Button_Yes"), h);
                      },
                      true),
                  alertCell(
                      page, big,
                      [](CLXAlertViewController* a, CLXAlertSuperView* h) {
                          a->showAlertText(
                              QStringLiteral("Remove Work Dropbox from the clouds of this account?"),
                              QStringLiteral("The cloud is unlinked from your account; its files stay in the cloud. "
                                             "Transfers of this cloud that are still running are stopped."),
                              text("Button_No"), text("Button_Yes"), h);
                      },
                      true)});
    page->addRow("First-run guide",
                 {alertCell(page, QSize(560, 350),
                            [](CLXAlertViewController* a, CLXAlertSuperView* h) { a->showAlertSuperView(h); }),
                  nullptr});
    return page;
}

Register alertSheet({"alerts", "In-window alerts", alerts});

} // namespace
