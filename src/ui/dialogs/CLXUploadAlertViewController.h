#pragma once
// Where local files or folders go when no cloud folder is open: a panel slides into
// a free alert host and lists every linked cloud that takes uploads as the top rows
// of a tree, each folder listed when first opened. The user ticks one folder per
// cloud (in as many clouds as wanted); on OK the dialog closes, the chosen items are
// counted and made into upload rows in the background while an entry shows on the
// analysis list, and every target gets its own rows: the transfer list learns of
// them first, then the cloud's manager starts them. One tip follows. With no cloud
// to upload to, a no-data view offers to add one.
//
// One instance per page, reused for every opening. A preparation works on its own
// copies of the paths and targets, so a later opening changes nothing it uploads.

#include "hub/CLXBaseManager.h"
#include "ui/controls/CLXCanClickText.h"
#include "ui/controls/CLXSyncOutCellView.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class BaseDrive;
class CLXAlertSuperView;
class CLXBaseViewController;
class CLXBorderRectAndColorView;
class CLXCheckButton;
class CLXDialogFolderTree;
class CLXFolderTreeModel;
class CLXGridientButton;
class CLXOutlineView;
class CLXScrollView;
class CLXWhiteView;
class QLabel;
namespace Ui {
class CLXUploadAlertViewController;
}

class CLXUploadAlertViewController : public QObject, public CLXSyncOutCellDelegate, public CLXCanClickTextDelegate {
    Q_OBJECT
public:
    explicit CLXUploadAlertViewController(QObject* parent = nullptr);
    ~CLXUploadAlertViewController() override;

    // Opens the dialog in the host for the chosen local paths. isFolder picks the
    // title and explanation; delegate: the main page (a CLXPageDisplayDelegate);
    // baseDelegate: the page that opened it (its analysis list).
    void showUploadAlertViewWithSuperView(CLXAlertSuperView* host, const QStringList& uploadArr, bool isFolder,
                                          QObject* delegate, CLXBaseViewController* baseDelegate);

    // ---- Tree and ticks
    void changeDriveState(const CLXDriveModelPtr& model, CLXSyncOutCellView* cellView) override;
    void cellSelectClick(CLXCheckButton* checkButton, CLXSyncOutCellView* cellView) override;
    // The help line opens the help page (https only); the no-data link the add-cloud page.
    bool textView(CLXCanClickText* textView, const QString& link, int charIndex) override;

    // How an upload row goes into a target folder of a drive type: its parent and
    // document id (a Dropbox folder by path, the top as "0"; iCloud Drive with the
    // folder's document id).
    static std::pair<QString, QString> uploadTarget(const QString& driveType, const CLXDriveModelPtr& target);

    // ---- Parts (tests and screens look at them)
    QWidget* view() const { return m_root; }
    CLXBorderRectAndColorView* uploadAlertView() const { return m_uploadAlertView; }
    QLabel* titleLabel() const { return m_uploadAlertViewTitle; }
    QLabel* subTitleLabel() const { return m_uploadAlertViewSubTitle; }
    CLXWhiteView* noDataView() const { return m_noDataView; }
    CLXCanClickText* noDataTextView() const { return m_noDataTextView; }
    CLXCanClickText* canClickText() const { return m_canClickText; }
    CLXOutlineView* outLineView() const;
    CLXFolderTreeModel* treeModel() const;
    CLXGridientButton* okButton() const { return m_uploadOKButton; }
    CLXGridientButton* cancelButton() const { return m_uploadCancelButton; }
    const QList<CLXDriveModelPtr>& targetCloudArr() const { return m_targetCloudArr; }
    const QList<CLXDriveModelPtr>& selectedAryM() const { return m_selectedAryM; }
    const QStringList& uploadArr() const { return m_uploadArr; }
    bool isLoading() const;
    bool isOpen() const { return m_open; }
    // The time between the last hand-over and the tip.
    static constexpr int tipDelayMs = 1000;

public slots:
    void uploadAlertViewOkButtonClick(QObject* sender = nullptr);
    void uploadAlertViewCancelButtonClick(QObject* sender = nullptr);

private:
    struct Preparation;
    void style(bool isFolder);
    void close();
    void rebuildSelection();
    CLXDriveModelPtr topRowOf(const CLXDriveModelPtr& row) const;
    void refreshRows();
    static void handOver(const std::shared_ptr<Preparation>& preparation);

    std::unique_ptr<Ui::CLXUploadAlertViewController> m_ui;
    QPointer<QWidget> m_root;
    QPointer<CLXAlertSuperView> m_mainView;
    CLXBorderRectAndColorView* m_uploadAlertView = nullptr;
    QLabel* m_uploadAlertViewTitle = nullptr;
    QLabel* m_uploadAlertViewSubTitle = nullptr;
    CLXWhiteView* m_borderView = nullptr;
    QWidget* m_contentBox = nullptr;
    CLXScrollView* m_outLineScrollView = nullptr;
    CLXWhiteView* m_noDataView = nullptr;
    QLabel* m_noDataImageView = nullptr;
    CLXCanClickText* m_noDataTextView = nullptr;
    CLXCanClickText* m_canClickText = nullptr;
    CLXGridientButton* m_uploadOKButton = nullptr;
    CLXGridientButton* m_uploadCancelButton = nullptr;
    CLXDialogFolderTree* m_tree = nullptr;

    QStringList m_uploadArr;
    QList<CLXDriveModelPtr> m_targetCloudArr;
    QList<CLXDriveModelPtr> m_selectedAryM;
    QPointer<QObject> m_delegate;
    QPointer<CLXBaseViewController> m_baseDelegate;
    bool m_open = false;
    quint64 m_opening = 0;
};
