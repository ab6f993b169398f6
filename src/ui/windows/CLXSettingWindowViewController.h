#pragma once
// A settings dialog with four groups (sign-in, download, cache, others). It keeps
// nothing: its switches are never read, Save only closes it, and nothing in the
// program opens it.

#include "ui/windows/CLXAuxiliaryWindow.h"

#include <QFileDialog>
#include <QPointer>

class CLXBorderView;
class CLXCircularSeletedBtn;
class CLXGridientButton;
class QCheckBox;
class QLabel;

class CLXSettingWindowViewController : public CLXAuxiliaryWindow {
    Q_OBJECT
public:
    explicit CLXSettingWindowViewController(QWidget* parent = nullptr);

    static constexpr QSize kSize{480, 476};

    // The common width of Cancel and Save: the wider title in Helvetica Neue 14
    // plus 40, at least 80, rounded up.
    static int buttonWidth(const QString& cancelTitle, const QString& saveTitle);
    // The folder chooser's answer: the first path is shown, nothing is kept.
    void pathsChosen(const QStringList& paths);
    QFileDialog* openPanel() const { return m_openPanel; }

    QLabel* settingWindowTitle() const { return m_settingWindowTitle; }
    CLXCircularSeletedBtn* selectSaveFileBtn() const { return m_selectSaveFileBtn; }
    CLXCircularSeletedBtn* alwaysAskBtn() const { return m_alwaysAskBtn; }
    QLabel* selectedPathText() const { return m_selectedPathText; }
    QLabel* clearCacheLabel() const { return m_clearCacheLabel; }
    CLXGridientButton* cancelButton() const { return m_cancelButton; }
    CLXGridientButton* saveButton() const { return m_saveButton; }
    CLXGridientButton* selectPathButton() const { return m_selectPathButton; }
    QCheckBox* autoLoginButton() const { return m_autoLoginButton; }
    QCheckBox* lockLoginButton() const { return m_lockLoginButton; }
    QCheckBox* otherSwitchButton() const { return m_otherSwitchButton; }

public slots:
    void doDownloadPathSelect(QObject* sender = nullptr);
    void doSelectPathButtonClick(QObject* sender = nullptr);
    void doCancelButtonClick(QObject* sender = nullptr) { closeWindow(sender); }
    void doSaveButtonClick(QObject* sender = nullptr) { closeWindow(sender); }
    void doAutoLoginButtonClick(QObject* = nullptr) { }
    void doLoginClearButtonClick(QObject* = nullptr) { }
    void doSwitchButtonClick(QObject* = nullptr) { }
    void doAccountButtonClick(QObject* = nullptr) { }

private:
    void awakeFromNib();
    void configSettingViewStyle();
    CLXBorderView* group(const char* name, const QRect& frame);

    QLabel* m_settingWindowTitle = nullptr;
    CLXBorderView* m_loginSettingView = nullptr;
    QLabel* m_loginSettingTitle = nullptr;
    QLabel* m_autoLoginText = nullptr;
    QCheckBox* m_autoLoginButton = nullptr;
    QLabel* m_clearLoginText = nullptr;
    CLXGridientButton* m_clearLoginButton = nullptr;
    QLabel* m_lockLoginText = nullptr;
    QCheckBox* m_lockLoginButton = nullptr;
    CLXBorderView* m_downloadView = nullptr;
    QLabel* m_downloadSettingTitle = nullptr;
    CLXCircularSeletedBtn* m_selectSaveFileBtn = nullptr;
    QLabel* m_saveFileLabel = nullptr;
    CLXBorderView* m_selectPathBorderView = nullptr;
    QLabel* m_selectImageView = nullptr;
    QLabel* m_selectedPathText = nullptr;
    CLXGridientButton* m_selectPathButton = nullptr;
    CLXCircularSeletedBtn* m_alwaysAskBtn = nullptr;
    QLabel* m_alwaysAskLabel = nullptr;
    CLXBorderView* m_clearCacheView = nullptr;
    QLabel* m_clearCacheSettingTitle = nullptr;
    QLabel* m_clearCacheLabel = nullptr;
    CLXGridientButton* m_clearCacheButton = nullptr;
    CLXBorderView* m_othersView = nullptr;
    QLabel* m_othersSettingTitle = nullptr;
    QLabel* m_othersLabel = nullptr;
    QCheckBox* m_otherSwitchButton = nullptr;
    CLXGridientButton* m_cancelButton = nullptr;
    CLXGridientButton* m_saveButton = nullptr;
    QPointer<QFileDialog> m_openPanel;
};
