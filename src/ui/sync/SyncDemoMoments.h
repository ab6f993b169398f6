#pragma once
// The sync editor's moments of the demonstration: on the first cloud's folder view,
// a folder is chosen and synced to a Google Drive folder with the "default" channel
// (LocalCreated: the "local" channel, which runs on this computer at once).
// Each call moves the scene on by one step and says whether the moment is reached.

class CLXBaseViewController;

namespace SyncDemoMoments {

enum class Stage { StepOne, Settings, Created, LocalCreated };

bool moment(CLXBaseViewController* view, Stage stage);

} // namespace SyncDemoMoments
