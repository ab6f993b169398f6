#pragma once
// A scripted moment of the program for its pictures: with NUBELINK_DEMO_SCENE set
// (run against the demonstration service, whose credentials come in
// NUBELINK_DEMO_EMAIL and NUBELINK_DEMO_PASSWORD), the program signs in by itself and
// shows that moment; with a picture path it writes the screen once the moment shows,
// then quits.
//
//   transfers:   a folder of the first linked drive being downloaded, in the
//                transfer list.
//   folder-grid: the first cloud's folder view, its top folder as tiles.
//   folder-list: the same folder as rows.
//   transfers-empty: the transfer list with nothing in it.
//   folder-menu: the folder grid with the right-click menu of its first tile.
//   more-clouds: the popover of the clouds the sidebar has no room for.
//   preview:     the image preview of "Sunrise.jpg" in the first cloud's "Photos".
//   move-dialog: the move dialog of the first cloud, "Photos" open and chosen.
//   upload-dialog: the upload dialog, the Dropbox and Google Drive clouds ticked.
//   folder-busy: the first cloud's "Documents" as rows, two files greyed while they
//                are deleted, under the waiting banner.
//   folder-detail: the first cloud's "Photos/Holiday" as rows, the detail panel of
//                "Beach.jpg" open and "Lake.png" being renamed.
//   update-dialog: the menu's update check, showing the service's newer build.
//   feedback-sent: the feedback window after a report with the log archive and a
//                file went out.
//   home:        the home page after signing in: picture, clouds and history tiles.
//   home-bar:    the same with the first file tile's button bar showing.
//   sync-step1, sync-settings, sync-created: a folder of the first cloud synced to a
//                Google Drive folder: step 1, the settings, the task-created panel.
//   share-dialog: the share dialog of the first file of the first cloud, its new link shown.
//   shares:      the Shares page with the demonstration's own links.
//   search, search-list: "Plan" found in every cloud, as tiles and as rows.
//   search-sidebar: the first cloud's sidebar button pressed, then a search in it.
//   history-new: the History page with the New menu open.

#include <QString>

class AppDelegate;

namespace DemoScene {

// The scene asked for in the environment; empty for none.
QString requested();
// Starts the scene; false when it is unknown.
bool start(AppDelegate& delegate, const QString& screenshotPath);

} // namespace DemoScene
