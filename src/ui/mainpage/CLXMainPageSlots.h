#pragma once
// What the main page holds of screens that are built elsewhere, and what it asks of
// them. Each slot has a factory that the screen's own code installs at start-up; a
// slot without one stays empty (the main page shows nothing there).
//
// Every interface here has empty default bodies: an operation a screen does not
// implement is skipped, as the main page only calls what its pages answer to.

#include "hub/CLXDriveDelegate.h"
#include "hub/CLXCloudEntity.h"
#include "hub/SearchDateCode.h"
#include "core/FileTypeCode.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class CLXMainPageViewController;
class CLXSearchManager;

// What the main page asks of the main view.
class CLXMainPageDelegate {
public:
    virtual ~CLXMainPageDelegate() = default;
    // Shows the add-cloud page (the sidebar switches to it).
    virtual bool respondsToGotoAddCloudView() const { return false; }
    virtual void gotoAddCloudView(bool animate) { Q_UNUSED(animate); }
    // Shows a linked cloud's page through its sidebar button (none: nothing).
    virtual bool respondsToGotoBindCloudView() const { return false; }
    virtual void gotoBindCloudView(const QString& driveID) { Q_UNUSED(driveID); }
    // Shows the history page through the sidebar's history button.
    virtual bool respondsToGotoHistoryFileView() const { return false; }
    virtual void gotoHistoryFileView() {}
    // The profile's picture has arrived: the account button shows it.
    virtual bool respondsToRefreshHeadImage() const { return false; }
    virtual void refreshHeadImage() {}
    virtual void showBottomPromptView() {}
    virtual bool respondsToAddRightView() const { return false; }
    virtual void addRightView() {}
    // 1 while a search runs or its results stand, 0 once cleared.
    virtual void changeSearchingCloudBtnState(int state) { Q_UNUSED(state); }
    virtual void searchingEnterDetailViewWithSelectedBtnDriveID(const QString& driveID) { Q_UNUSED(driveID); }
    // The first-run guide while it is on screen, else null.
    virtual QWidget* guideView() const { return nullptr; }
};

// The main page's page dictionary: page key or drive id -> page.
using CLXPageDictionary = QMap<QString, QPointer<QWidget>>;

// What the main page asks of a page in its detail box. Every file page answers it
// through its base (CLXBaseViewController); a page overrides only what it does
// otherwise.
class CLXDetailPage {
public:
    virtual ~CLXDetailPage() = default;
    virtual void releaseData() {}
    virtual void setDisplayDelegate(CLXMainPageViewController* page) { Q_UNUSED(page); }
    // A cloud's folder page (the New menu, Ctrl+C and Ctrl+V follow it).
    virtual bool isCloudFolderPage() const { return false; }
    // The transfer or task list lies over the page's right side, this wide (0: none).
    virtual void setCoveredRight(int width) { Q_UNUSED(width); }

    // Refreshes on re-entry.
    virtual void configRecentlyVisitsView() {}
    virtual void reloadVisitsView() {}
    virtual void reloadData() {}
    virtual void loadFileStarRecordsSuccessed() {}
    virtual void changeStarSate() {}

    // New menu entries and keys (sender: the menu entry, or null).
    virtual void createFolder(QObject* sender) { Q_UNUSED(sender); }
    virtual void uploadFile(QObject* sender) { Q_UNUSED(sender); }
    virtual void uploadFolder(QObject* sender) { Q_UNUSED(sender); }
    virtual void uploadFileNeedAlertView(QObject* sender) { Q_UNUSED(sender); }
    virtual void uploadFolderNeedAlertView(QObject* sender) { Q_UNUSED(sender); }
    virtual void sync(QObject* sender) { Q_UNUSED(sender); }
    virtual void copyToPasteboard() {}
    virtual void pasteboardCopyToDetailView() {}

    // The search results page.
    virtual void searchName(const QString& name, const QString& cloudDriveID, const QString& cloudName,
                            FileTypeCode fileType, SearchDateCode date)
    {
        Q_UNUSED(name); Q_UNUSED(cloudDriveID); Q_UNUSED(cloudName); Q_UNUSED(fileType); Q_UNUSED(date);
    }
    virtual CLXSearchManager* searchManager() const { return nullptr; }
    // The user stopped the running search (its manager was told to cancel).
    virtual void searchCancelled() {}

    // A folder page opened from a search hit.
    virtual void setSearchDoubleClickCount(int count) { Q_UNUSED(count); }
    virtual int doubleclickCount() const { return 0; }
    virtual void setParentModels(const CLXDriveModelList& models) { Q_UNUSED(models); }
    virtual void SearchCollectionViewDoubleClick(const CLXDriveModelPtr& model) { Q_UNUSED(model); }
};

// What the main page asks of the transfer list and the task list.
class CLXListPanel {
public:
    virtual ~CLXListPanel() = default;
    // While the panel's own popover shows, an outside click keeps the panel open.
    virtual bool isDevPopoverShown() const { return false; }
    // Task list: loads the tasks of its current tab.
    virtual void loadSyncData() {}
    // Transfer list: the main page's live page dictionary.
    virtual void setAllCloudDic(CLXPageDictionary* pages) { Q_UNUSED(pages); }
};

// The tip bubble shown after items were queued; a click on it calls the main
// page's closeTransferTipView().
class CLXTransferTip {
public:
    virtual ~CLXTransferTip() = default;
    virtual void setShowString(const QString& text) { Q_UNUSED(text); }
    virtual QString showString() const { return {}; }
};

// The kinds of page the main page makes.
enum class CLXPageKind { Home, History, Share, Star, Trash, Search, CloudFolder, SearchedFolder };

// What a new page is made with.
struct CLXPageRequest {
    CLXPageKind kind = CLXPageKind::Home;
    CLXMainPageDelegate* delegate = nullptr;  // the main view
    CLXCloudEntityPtr cloudEntity;            // CloudFolder
    QString driveID;                          // SearchedFolder
    QString parentPath;
    int doubleClickCount = 0;
    CLXDriveModelList parentModels;
};

namespace CLXMainPageSlots {

// A new page (also a CLXDetailPage), or null: none is shown.
using PageFactory = std::function<QWidget*(const CLXPageRequest& request)>;
// A list panel or the tip bubble for the main page (also a CLXListPanel / CLXTransferTip).
using ViewFactory = std::function<QWidget*(CLXMainPageViewController* page)>;

void setPageFactory(CLXPageKind kind, PageFactory factory);
void setTransferListFactory(ViewFactory factory);
void setSyncTransferListFactory(ViewFactory factory);
void setTransferTipFactory(ViewFactory factory);

QWidget* makePage(const CLXPageRequest& request);
QWidget* makeTransferList(CLXMainPageViewController* page);
QWidget* makeSyncTransferList(CLXMainPageViewController* page);
QWidget* makeTransferTip(CLXMainPageViewController* page);

} // namespace CLXMainPageSlots
