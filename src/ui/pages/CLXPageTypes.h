#pragma once
// What the file-list pages share with their neighbours: who started an action,
// the record behind a batch banner, and the two interfaces a page reports to
// (the main page that shows it, and the transfer list that receives queued
// transfers before the manager starts them).

#include "CloudAPI/BaseDrive.h"
#include "CloudAPI/model/CLXDriveModel.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class CLXPromptView;
class QObject;
class QWidget;

using CLXDriveModelPtr = std::shared_ptr<CLXDriveModel>;

// The file operations of tool-bar buttons, item menus and right-click entries.
enum class FileActionType : int {
    Sync = 0,
    Share = 1,
    Star = 2,
    Rename = 3,
    Copy = 4,
    Move = 5,
    Refresh = 6,
    Download = 7,
    Detail = 8,
    Delete = 9,
    ViewSwitch = 11,
    NewFolder = 14,
    Upload = 15,
    Preview = 16,
    CancelLink = 18,
    Edit = 19,
    CopyLink = 20,
    Unstar = 21,
    RemoveStarredShare = 22,
};

// Who started a file action: one item (its own button or more menu) means that
// item; anything else (a toolbar button, a menu row) means the page's selection.
struct CLXActionSender {
    CLXDriveModelPtr item;
    QObject* control = nullptr;

    static CLXActionSender selection(QObject* control = nullptr) { return {nullptr, control}; }
    static CLXActionSender forItem(CLXDriveModelPtr item) { return {std::move(item), nullptr}; }
    bool isItem() const { return item != nullptr; }
};

// The record behind one batch banner (star, unstar, delete, move, copy, paste).
struct CLXBatchPromptModel {
    QPointer<CLXPromptView> promptView;
    int totalCount = 0;
    int currutCount = 0; // items that succeeded
    int failCount = 0;
    QString targetFileID;
    QString targetPath;
    QString failedName;
    QSet<QString> repeatArray; // ids already counted
};
using CLXBatchPromptModelPtr = std::shared_ptr<CLXBatchPromptModel>;

// One running batch of a page: its banner record, its items and the folder depth
// it started at (delete, move and copy).
struct CLXBatchEntry {
    CLXBatchPromptModelPtr promptModel;
    QList<CLXDriveModelPtr> array;
    int clickCount = 0;
    // Where in array the item lies whose reports carry this id (-1: none). The table
    // behind it is made on first use: a batch's items do not change while it runs.
    int indexOfReportedItem(const QString& id, bool moveOrCopy) const;
    mutable std::shared_ptr<const QHash<QString, int>> reportIDs;
};

// The main page as a file page sees it. Every operation is optional.
class CLXPageDisplayDelegate {
public:
    virtual ~CLXPageDisplayDelegate() = default;
    // A short tip under the top bar after transfers were queued.
    virtual void showTransferTipViewWithCount(int count, bool isDownLoad) { }
    // The container the upload-analysis list is shown in (null: none).
    virtual QWidget* loadAnalysisView() const { return nullptr; }
    // Shows the add-cloud page (a dialog's add-a-cloud link).
    virtual void goToAddCloudView() { }
};

// Receives transfers before the manager starts them: the transfer list. A page
// finds it as the hub's transfer view controller.
class CLXTransferReceiver {
public:
    virtual ~CLXTransferReceiver() = default;
    virtual void addNewUploadAry(const DriveItemList& items) = 0;
    virtual void addNewDownloadAry(const DriveItemList& items) = 0;
};
