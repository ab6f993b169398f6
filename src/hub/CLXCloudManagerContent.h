#pragma once
// The hub's server-kept content: the recently used items (history), the starred items
// (favourites), the user's own share links and the shares of others the user starred.
// These operations load, add, change and remove them through the session's content
// clients, turn the server's records into rows, and tell the screens the outcome by
// the hub's notifications (CloudHubNotification). The rows live in the hub: starAry,
// shareAry, collectionShareAry and the userTable's fileHisArray.
//
// Main thread, except the share and starred-share removals, which run row by row on a
// background queue under the hub's lock.

#include "CloudAPI/model/CLXUserHistoryTable.h"
#include "hub/CLXCloudManager.h"

#include <chrono>
#include <functional>
#include <vector>

enum class ContentKind : qint32 {
    History = 1,
    Favorites = 2,      // starred items
    ShareLinks = 3,     // the user's own share links
    StarredShares = 4,  // share links of others starred on this account
};

// The account server's JSON object for one history entry, favourite, share link or starred share.
using ContentRecord = QVariantMap;

namespace CloudHubContent {

// Puts the content clients in place (the session's and the drives' file-change
// client) and the hub's operation-history object. Called once at start-up.
void install();

// Loads the kind's list: history is one page of 100; the others are pages of 500 from
// page 1 until a page of 499 or fewer. Posts the kind's "..._Successed" or
// "..._Errored"; a list that got some pages before a failure still succeeds.
void getContentList(CLXCloudManager& hub, ContentKind kind);

// History entries of one drive (the operation-history object's entries). Each entry's
// reply becomes a row at the front of the history rows; "HomePage_History_reload".
void addContent(CLXCloudManager& hub, const std::vector<CLXFilesHistoryEntity>& entries, const QString& driveID);
// Favourites (rows); the outcome reaches the screens as "Add_Star_Successed" / "Add_Star_Errored".
void addContent(CLXCloudManager& hub, const CLXDriveModelList& rows);
// A share link of an item of the drive (the share dialog's settings records);
// "Add_Share_Notification" with the new row and {"isComplete": true}, or {"isComplete": false};
// both carry the "driveID" and the first record's "itemIDOrPath".
void addContent(CLXCloudManager& hub, const QVariantList& shareSettings, const QString& driveID);

// Removes the rows' entries of the kind. Share links and starred shares go one row
// every half second; each row is reported ("Delete_Share_..." or
// "Delete_CollectonShare_...") with a progress dictionary, a row without a server id
// as failed, so that the last report always says "isComplete".
void deleteContent(CLXCloudManager& hub, const CLXDriveModelList& rows, ContentKind kind);

// Changes a share link; "Modify_Share_Notification" with {"isComplete"}.
void modifyShare(CLXCloudManager& hub, const QVariantList& shareSettings, const CLXDriveModelPtr& row);
// E-mails a share link (at most ten addresses); "Share_Emai_Notification" with
// {"isComplete"} and, for a failure with a text, {"error"}.
void sendEmailShare(CLXCloudManager& hub, const CLXDriveModelPtr& row, const QStringList& emailAry);

// A new row from one record.
CLXDriveModelPtr parseDictoryContent(CLXCloudManager& hub, const ContentRecord& record);
// Refreshes an existing share row from a changed share's record.
void modifyShareParseDictoryContent(const ContentRecord& record, CLXDriveModel& row);
// One page of a paged list (kinds 2 to 4).
void getStarListArray(CLXCloudManager& hub, qint32 pageIndex, ContentKind kind);
// Converts a page and appends the rows of the supported services; returns how many.
qsizetype getDetailContent(CLXCloudManager& hub, const QVariantList& page, CLXDriveModelList& list);

// "yyyy-MM-dd HH:mm:ss" from a server time; "--" when shorter than 19 characters.
QString hubDateForm(const QString& text);

// The pause after each share or starred-share removal; a real half-second sleep unless
// replaced (tests). Runs on the background thread with the hub's lock held.
using RemovalPause = std::function<void(std::chrono::milliseconds)>;
void setRemovalPause(RemovalPause pause);

} // namespace CloudHubContent
