#pragma once
// The share dialog: a panel slides into a free alert host and turns one item of a
// linked cloud into a share link (loading, then the link or a failure with retry),
// or shows an existing share. The link view copies the link, e-mails it, opens the
// social share pages and leads to the settings view (type, validity, download
// limit; Save changes the share through the hub).
//
// One instance per page, reused for every opening. Results reach it as the hub's
// notifications while it is shown: a new link only for the item it asked for, a
// change or an e-mail only while its own request is out.
//
// Main thread only.

#include "hub/CLXDriveDelegate.h"
#include "platform/NotificationCenter.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXPromptView.h"
#include "ui/share/CLXShareParamterChooseView.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class CLXAlertSuperView;
class CLXBorderRectAndColorView;
class CLXDrawImageBtn;
class CLXFilpedView;
class CLXGridientButton;
class CLXOtherLoginbutton;
class CLXShareDownLoadNumberTextField;
class CLXShareEmailTextField;
class CLXWhiteView;
class HoverButton;
class LoadingView;
class QLabel;
class QStackedWidget;

class CLXShareAlertViewController : public QObject, public CLXCanClickTextDelegate {
    Q_OBJECT
public:
    // Which content view the box shows.
    enum class Content { Loading, Link, Settings, Failure };

    explicit CLXShareAlertViewController(QObject* parent = nullptr);
    ~CLXShareAlertViewController() override;

    // Opens the dialog in the host: a new link for the item (isEdit false) or the
    // existing share (true). A null host or model opens nothing.
    void showShareAlertViewWithSuperView(CLXAlertSuperView* host, const CLXDriveModelPtr& model, bool isEdit);
    void unloadAlertView();
    bool isOpen() const { return m_isOpen; }

    // ---- Texts shared with the share list
    // The download-limit title for a share's maxDownload (unknown limits: no limit).
    static QString downloadLimitText(qint32 maxDownload);
    // The ShareDownloadLimit option a maxDownload selects (0 for any other value).
    static qint32 downloadLimitOption(qint32 maxDownload);
    // The "maxDownload" and "shareExpireAt" texts sent for an option.
    static QString downloadLimitSent(qint32 option);
    static QString validitySent(qint32 option);
    // The validity option a server text names (its sent text, else its title).
    static std::optional<qint32> validityOption(const QString& text);
    // Addresses typed in the e-mail box: split at ";", trimmed, empties dropped.
    static QStringList emailAddresses(const QString& text);
    // Extra e-mail rows for a measured text (w, h whole points); current when nothing changes.
    static int emailRowsFor(int w, int h, int current);
    // The social share page of a link (google, facebook, twitter); invalid when the
    // link is not an http(s) address or Twitter has no text.
    enum class SocialPage { Google, Facebook, Twitter };
    static QUrl socialShareURL(SocialPage page, const QString& link, const QString& text);

    // ---- Building the views (called at every opening)
    void configShareView();
    void congfigShareViewBtnAndLabel();
    void configNoDataView();
    void configSettingView();
    void reSetShareViewFrameWithRow(int row);

    // ---- Settings and pull-down
    void congfigTypeAryM(CLXShareParamterList& list) const;
    void congfigDateTypeAryM(CLXShareParamterList& list) const;
    void congfigDownTypeAryM(CLXShareParamterList& list) const;
    // The record Save would send now.
    QVariantMap changeRecord() const;

    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;

    // ---- State (tests and the gallery look at it)
    Content content() const { return m_content; }
    CLXDriveModelPtr driveModel() const { return m_driveModel; }
    bool isEdit() const { return m_isEdit; }
    qint32 shareType() const { return m_shareType; }
    qint32 shareDateType() const { return m_shareDateType; }
    qint32 shareDownType() const { return m_shareDownType; }
    int pullDownIndex() const { return m_pullDownIndex; }
    int shareEmailRow() const { return m_shareEmailRow; }
    bool isPullDownOpen() const;

    // ---- Parts
    QWidget* view() const { return m_root; }
    CLXBorderRectAndColorView* shareAlertView() const { return m_shareAlertView; }
    QWidget* shareView() const { return m_shareView; }
    QWidget* settingView() const { return m_settingView; }
    QWidget* noDataView() const;
    QWidget* loadingBgView() const;
    LoadingView* loadingView() const { return m_loadingView; }
    QLabel* shareTitle() const { return m_shareTitle; }
    QLabel* shareLinkLabel() const { return m_shareLinkLabel; }
    CLXCanClickText* shareLinkCopyTextView() const { return m_shareLinkCopyTextView; }
    QLabel* shareInvalidTimeLabel() const { return m_shareInvalidTimeLabel; }
    QLabel* shareInvalidTimeContentLabel() const { return m_shareInvalidTimeContentLabel; }
    QLabel* shareDownLoadLabel() const { return m_shareDownLoadLabel; }
    QLabel* shareDownLoadContentLabel() const { return m_shareDownLoadContentLabel; }
    QLabel* sharePassWordLabel() const { return m_sharePassWordLabel; }
    QLabel* sharePassWordContentLabel() const { return m_sharePassWordContentLabel; }
    CLXOtherLoginbutton* googleBtn() const { return m_googleBtn; }
    CLXOtherLoginbutton* twitterBtn() const { return m_twitterBtn; }
    CLXOtherLoginbutton* faceBookBtn() const { return m_faceBookBtn; }
    CLXWhiteView* shareEmailBorderView() const { return m_shareEmailBorderView; }
    CLXShareEmailTextField* shareEmailInputTextField() const { return m_shareEmailInputTextField; }
    CLXGridientButton* shareInviteBtn() const { return m_shareInviteBtn; }
    CLXGridientButton* shareSettingBtn() const { return m_shareSettingBtn; }
    CLXGridientButton* shareCompleteBtn() const { return m_shareCompleteBtn; }
    CLXGridientButton* loadingCancleBtn() const { return m_loadingCancleBtn; }
    CLXCanClickText* noDataTextView() const { return m_noDataTextView; }
    CLXGridientButton* noDataCancelBtn() const { return m_noDataCancelBtn; }
    HoverButton* settingBackBtn() const { return m_settingBackBtn; }
    QLabel* settingShareTypeContentLabel() const { return m_settingShareTypeContentLabel; }
    QLabel* settingShareTypeDecLabel() const { return m_settingShareTypeDecLabel; }
    QLabel* settingValidTimeContentLabel() const { return m_settingValidTimeContentLabel; }
    CLXShareDownLoadNumberTextField* settingDownloadContentLabel() const { return m_settingDownloadContentLabel; }
    CLXWhiteView* settingShareTypeBorderView() const { return m_settingShareTypeBorderView; }
    CLXWhiteView* settingValidTimeBorderView() const { return m_settingValidTimeBorderView; }
    CLXWhiteView* settingDownloadBorderView() const { return m_settingDownloadBorderView; }
    CLXDrawImageBtn* settingShareTypePullDownBtn() const { return m_typeArrow; }
    CLXDrawImageBtn* settingValidTimePullDownBtn() const { return m_validArrow; }
    CLXDrawImageBtn* settingDownLoadTimesPullDownBtn() const { return m_downArrow; }
    CLXGridientButton* okBtn() const { return m_okBtn; }
    CLXGridientButton* backBtn() const { return m_backBtn; }
    CLXShareParamterChooseView* shareParamterchooseView() const { return m_chooseView; }
    CLXPromptView* copypromptView() const { return m_copypromptView; }
    CLXPromptView* invitePromptView() const { return m_invitePromptView; }
    CLXPromptView* saveSettingpromptView() const { return m_saveSettingpromptView; }

    static constexpr int kPanelWidth = 620;
    static constexpr int kShareViewHeight = 350;
    static constexpr int kEmailRowHeight = 18;
    static constexpr int kReturnDelayMs = 2000;
    static constexpr int kToastLifeMs = 2000;
    static constexpr int kPullDownMs = 250;

public slots:
    void shareComplete(QObject* sender = nullptr);
    void cancelLoading(QObject* sender = nullptr);
    void clickCancel(QObject* sender = nullptr);
    void googleShare(QObject* sender = nullptr);
    void facebookShare(QObject* sender = nullptr);
    void twitterShare(QObject* sender = nullptr);
    void shareInvite(QObject* sender = nullptr);
    void shareSetting(QObject* sender = nullptr);
    void backShareView(QObject* sender = nullptr);
    void clickBack(QObject* sender = nullptr);
    void clickOk(QObject* sender = nullptr);
    void pullDownShareParameter(QObject* sender);
    void chooseSearchParameter(QObject* sender);

private:
    void build();
    void buildLinkView();
    void buildSettingView();
    void addObserver();
    void showContent(Content content);
    void requestLink();
    void copyLink();
    void openSocial(SocialPage page);
    void getAddShareState(const Notification& notification);
    void modifyShareState(const Notification& notification);
    void shareEmailState(const Notification& notification);
    void golbalMouseDown(const Notification& notification);
    void changeShareEmialBorder();
    CLXPromptView* makeToast(QWidget* in);
    void showTipView(const QString& text, bool isComplete, bool isSuccessed, CLXPromptView* view, QWidget* superView);
    void refreshLinkLabels();
    void layoutDetailRow();
    CLXWhiteView* anchorFor(int kind) const;
    QRect panelAnchorRect(int kind) const;
    void closePullDown(int kind);
    void slidePanel(const QRect& to, std::function<void()> done);

    QPointer<QWidget> m_root;
    QPointer<CLXAlertSuperView> m_mainView;
    NotificationObservers m_observers;
    bool m_isOpen = false;
    quint64 m_opening = 0;

    CLXDriveModelPtr m_driveModel;
    bool m_isEdit = false;
    Content m_content = Content::Loading;
    qint32 m_shareType = 1;
    qint32 m_shareDateType = 0;
    qint32 m_shareDownType = 0;
    int m_pullDownIndex = 0;
    int m_shareEmailRow = 0;
    // Settings the user picked in this opening (an untouched one keeps the share's own).
    bool m_validityTouched = false;
    bool m_limitTouched = false;
    // The new-link record of this opening and the item its result must name.
    QVariantMap m_linkRecord;
    QString m_linkDriveID;
    bool m_awaitingLink = false;
    bool m_awaitingModify = false;
    bool m_awaitingEmail = false;

    CLXBorderRectAndColorView* m_shareAlertView = nullptr;
    QStackedWidget* m_contentBox = nullptr;
    CLXFilpedView* m_loadingBgView = nullptr;
    LoadingView* m_loadingView = nullptr;
    CLXGridientButton* m_loadingCancleBtn = nullptr;
    QWidget* m_shareView = nullptr;
    QLabel* m_shareImageView = nullptr;
    QLabel* m_shareTitle = nullptr;
    CLXWhiteView* m_shareLinkBgView = nullptr;
    QLabel* m_shareLinkLabel = nullptr;
    CLXCanClickText* m_shareLinkCopyTextView = nullptr;
    QWidget* m_detailBox = nullptr;
    QLabel* m_shareInvalidTimeLabel = nullptr;
    QLabel* m_shareInvalidTimeContentLabel = nullptr;
    QLabel* m_shareDownLoadLabel = nullptr;
    QLabel* m_shareDownLoadContentLabel = nullptr;
    QLabel* m_sharePassWordLabel = nullptr;
    QLabel* m_sharePassWordContentLabel = nullptr;
    QLabel* m_shareToOtherLabel = nullptr;
    CLXOtherLoginbutton* m_googleBtn = nullptr;
    CLXOtherLoginbutton* m_twitterBtn = nullptr;
    CLXOtherLoginbutton* m_faceBookBtn = nullptr;
    QLabel* m_shareByEmailLabel = nullptr;
    CLXWhiteView* m_shareEmailBorderView = nullptr;
    CLXShareEmailTextField* m_shareEmailInputTextField = nullptr;
    CLXGridientButton* m_shareInviteBtn = nullptr;
    CLXGridientButton* m_shareSettingBtn = nullptr;
    CLXGridientButton* m_shareCompleteBtn = nullptr;
    CLXFilpedView* m_noDataView = nullptr;
    QLabel* m_noDataImageView = nullptr;
    CLXCanClickText* m_noDataTextView = nullptr;
    CLXGridientButton* m_noDataCancelBtn = nullptr;

    QWidget* m_settingView = nullptr;
    HoverButton* m_settingBackBtn = nullptr;
    QLabel* m_settingImageView = nullptr;
    QLabel* m_settingFileName = nullptr;
    QLabel* m_settingSizeLabel = nullptr;
    CLXWhiteView* m_settingLineView = nullptr;
    CLXWhiteView* m_settingMiddleView = nullptr;
    QLabel* m_settingShareTypeLabel = nullptr;
    CLXWhiteView* m_settingShareTypeBorderView = nullptr;
    QLabel* m_settingShareTypeContentLabel = nullptr;
    QLabel* m_settingShareTypeDecLabel = nullptr;
    CLXDrawImageBtn* m_typeArrow = nullptr;
    QLabel* m_settingValidTimeLabel = nullptr;
    CLXWhiteView* m_settingValidTimeBorderView = nullptr;
    QLabel* m_settingValidTimeContentLabel = nullptr;
    CLXDrawImageBtn* m_validArrow = nullptr;
    QLabel* m_settingDownloadLabel = nullptr;
    CLXWhiteView* m_settingDownloadBorderView = nullptr;
    CLXShareDownLoadNumberTextField* m_settingDownloadContentLabel = nullptr;
    CLXDrawImageBtn* m_downArrow = nullptr;
    CLXGridientButton* m_okBtn = nullptr;
    CLXGridientButton* m_backBtn = nullptr;
    CLXShareParamterChooseView* m_chooseView = nullptr;

    QPointer<CLXPromptView> m_copypromptView;
    QPointer<CLXPromptView> m_invitePromptView;
    QPointer<CLXPromptView> m_saveSettingpromptView;
};
