#pragma once
// The small modal dialog through which the user links one cloud of the catalogue:
// its button asks the hub to open the cloud's binding page in the browser. The
// add-cloud page closes it when the drive is bound and switches it to its failure
// view when the binding failed. Main thread.

#include "hub/CLXCloudEntity.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class CLXGridientButton;
class CLXImageAndColorButton;
class CLXWhiteView;
class QLabel;

class CLXCloudAuthorizeDelegate {
public:
    virtual ~CLXCloudAuthorizeDelegate() = default;
    virtual void chooseCloud(const CLXCloudEntityPtr& entity) { Q_UNUSED(entity); }
};

class CLXCloudAuthorizeWindowController : public QDialog {
    Q_OBJECT
public:
    CLXCloudAuthorizeWindowController(const CLXCloudEntityPtr& cloudEntity, CLXCloudAuthorizeDelegate* delegate,
                                      QWidget* parent = nullptr);

    // Replaces `held` (deleted) with a new dialog for the entity, centred over `mainWindow`
    // (on the screen without one), and runs it modally; returns when it closes.
    static void runReplacing(QPointer<CLXCloudAuthorizeWindowController>& held, const CLXCloudEntityPtr& cloudEntity,
                             CLXCloudAuthorizeDelegate* delegate, QWidget* mainWindow);

    // The word the account server binds for a catalogue category; empty when the
    // category has none (the button is then inert).
    static QString serviceWordForCategory(qint32 category);
    // Button width for a title width: title + 40, at least 96.
    static qreal buttonWidth(qreal titleWidth) { return std::max<qreal>(titleWidth + 40, 96); }

    void configAuthorizedView();
    void configAuthorizedFailedView();
    bool isFailedView() const { return m_isFailedView; }

public slots:
    void doAuthorizedClick(QObject* sender = nullptr);
    void doReauthorizeClick(QObject* sender = nullptr);
    void onlyCloseWindow(QObject* sender = nullptr);
    // Asks the hub to read the linked drives again, then closes.
    void closeWindow(QObject* sender = nullptr);

public:
    CLXImageAndColorButton* closeButton() const { return m_closeButton; }
    QLabel* bgImageView() const { return m_bgImageView; }
    QLabel* cloudImageView() const { return m_cloudImageView; }
    QLabel* failedImageView() const { return m_failedImageView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* promptLabel() const { return m_promptLabel; }
    QWidget* bottomView() const { return m_bottomView; }
    CLXGridientButton* reauthorizeBtn() const { return m_reauthorizeBtn; }
    CLXGridientButton* authorizedBtn() const { return m_authorizedBtn; }
    CLXWhiteView* contentView() const { return m_contentView; }

private:
    void awakeFromNib();
    void styleTexts(const QString& titleKey, const QString& promptKey);

    CLXCloudEntityPtr m_cloudEntity;
    CLXCloudAuthorizeDelegate* m_delegate = nullptr;
    CLXWhiteView* m_contentView = nullptr;
    CLXImageAndColorButton* m_closeButton = nullptr;
    QLabel* m_bgImageView = nullptr;
    QLabel* m_cloudImageView = nullptr;
    QLabel* m_failedImageView = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_promptLabel = nullptr;
    QWidget* m_bottomView = nullptr;
    CLXGridientButton* m_reauthorizeBtn = nullptr;
    CLXGridientButton* m_authorizedBtn = nullptr;
    bool m_isFailedView = false;
};
