#pragma once
// In-window alerts: a panel that slides down from the top edge of an idle
// CLXAlertSuperView host. Five presentations: a title with one button; a title
// with Cancel and OK (blocking, answers AlertResult); a title and a detail with one
// button or with Cancel and OK (small or big panel by the texts' widths); and the
// first-run guide.
//
// A blocking presentation runs a nested event loop until a button is pressed (or
// the controller goes away) and returns the answer; the caller resumes while the
// panel still slides out.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "ui/dialogs/CLXAlertSuperView.h"
class CLXBorderRectAndColorView;
class CLXGridientButton;
class QLabel;
class QWidget;
namespace Ui {
class CLXAlertViewController;
}

enum AlertResult : int { AlertCancel = 0, AlertOK = 1 };

// The owner of a controller may be told when the alert that ends in signing out
// was answered.
class CLXAlertViewDelegate {
public:
    virtual ~CLXAlertViewDelegate() = default;
    virtual void backMainWindowAlertViewBtnDown() {}
};

class CLXAlertViewController : public QObject {
    Q_OBJECT
public:
    explicit CLXAlertViewController(QObject* parent = nullptr);
    ~CLXAlertViewController() override;

    void showAlertText(const QString& title, const QString& button, CLXAlertSuperView* host);
    int showAlertTextWithCancelButtonWithOKButtonWithSuperView(const QString& title, const QString& cancel,
                                                               const QString& ok, CLXAlertSuperView* host);
    void showAlertTextWithAlertSubTextWithAlertButtonWithSuperView(const QString& title, const QString& detail,
                                                                   const QString& button, CLXAlertSuperView* host);
    int showAlertText(const QString& title, const QString& detail, const QString& cancel, const QString& ok,
                      CLXAlertSuperView* host);
    void showAlertSuperView(CLXAlertSuperView* host);

    bool isBackMainView() const { return m_isBackMainView; }
    void setIsBackMainView(bool value) { m_isBackMainView = value; }
    CLXAlertViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(CLXAlertViewDelegate* delegate) { m_delegate = delegate; }
    int result() const { return m_result; }

    // Panel placement.
    void setupAlertRect(QWidget* panel);
    void loadAlertView(CLXAlertSuperView* host, CLXBorderRectAndColorView* panel);
    void unloadAlertView(CLXBorderRectAndColorView* panel);

    // The interface's parts (tests and screens look at them).
    QWidget* view() const { return m_root; }
    CLXAlertSuperView* mainView() const { return m_mainView; }
    CLXBorderRectAndColorView *promptAlertView = nullptr, *promptAlertView2 = nullptr, *promptAlertView3 = nullptr,
                              *promptBigAlertView3 = nullptr, *promptAlertView4 = nullptr,
                              *promptBigAlertView4 = nullptr, *firstLoginAlertView = nullptr;
    QLabel *promptAlertImage = nullptr, *promptAlertTitle = nullptr;
    CLXGridientButton* promptAlertButton = nullptr;
    QLabel *promptAlertImage2 = nullptr, *promptAlertTitle2 = nullptr;
    CLXGridientButton *promptAlertCancelBtn = nullptr, *promptAlertOKBtn = nullptr;
    QLabel *promptAlertImage3 = nullptr, *promptAlertTitle3 = nullptr, *promptAlertSubTitle3 = nullptr;
    CLXGridientButton* promptAlertButton3 = nullptr;
    QLabel *promptBigAlertImage3 = nullptr, *promptBigAlertTitle3 = nullptr, *promptBigAlertSubTitle3 = nullptr;
    CLXGridientButton* promptBigAlertButton3 = nullptr;
    QLabel *promptAlertImage4 = nullptr, *promptAlertTitle4 = nullptr, *promptAlertSubTitle4 = nullptr;
    CLXGridientButton *promptAlertCancelBtn4 = nullptr, *promptAlertOKBtn4 = nullptr;
    QLabel *promptBigAlertImage4 = nullptr, *promptBigAlertTitle4 = nullptr, *promptBigAlertSubTitle4 = nullptr;
    CLXGridientButton *promptBigAlertCancelBtn4 = nullptr, *promptBigAlertOKBtn4 = nullptr;
    QLabel *loginTitleLabel = nullptr, *loginPromptLabel = nullptr, *loginPromptLabel1 = nullptr,
           *loginPromptLabel2 = nullptr, *loginPromptLabel3 = nullptr, *loginPromptLabel4 = nullptr,
           *loginBgImageView = nullptr;
    CLXGridientButton* confirmBtn = nullptr;

public slots:
    void closePromptAlertView();
    void promptAlertViewOkButtonClick();
    void promptAlertViewCancelButtonClick();
    void closePromptAlertView3();
    void closePromptBigAlertView3();
    void titlePromptAlertViewOkButtonClick();
    void titlePromptAlertViewCancelButtonClick();
    void titlePromptBigAlertViewOkButtonClick();
    void titlePromptBigAlertViewCancelButtonClick();
    void closeFirstLoginAlertView();

signals:
    void answered();

private:
    void buildPanels();
    bool open(CLXAlertSuperView* host, CLXBorderRectAndColorView* panel);
    void styleOkButton(CLXGridientButton* button, const QString& title, float size = 12);
    void styleCancelButton(CLXGridientButton* button, const QString& title);
    void placeButtons(CLXBorderRectAndColorView* panel, CLXGridientButton* ok, CLXGridientButton* cancel);
    void fillTitleDetail(bool big, QLabel* image, QLabel* title, QLabel* detail, const QString& titleText,
                         const QString& detailText, qreal tw);
    void answer(int result, CLXBorderRectAndColorView* panel);
    int waitForAnswer();
    void closeAndTellDelegate(CLXBorderRectAndColorView* panel);

    std::unique_ptr<Ui::CLXAlertViewController> m_ui;
    QPointer<QWidget> m_root;
    QPointer<CLXAlertSuperView> m_mainView;
    bool m_endRunloop = false;
    int m_result = 0;
    bool m_isBackMainView = false;
    CLXAlertViewDelegate* m_delegate = nullptr;
};
