#include "providers/CloudServices.h"

#include "CloudAPI/account/ContentClients.h"
#include "CloudAPI/account/OfflineTask.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "CloudAPI/account/FileSync.h"
#include "providers/ProviderTable.h"
#include "providers/common/ProviderDrive.h"
#include "providers/icloud/CLXiCloudDriveManager.h"
#include "providers/icloud/iCloudDrive.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "hub/CLXOfflineTaskManager.h"

#include <mutex>

namespace CloudServices {
namespace {

// The task service reaches the hub through this narrow view.
class HubForTasks : public OfflineTaskHub {
public:
    std::shared_ptr<BaseDrive> offlineTask() override
    {
        const auto session = CLXCloudManager::singleton().driveManager();
        return session ? session->offlineTask() : nullptr;
    }

    std::shared_ptr<BaseDrive> getBindDrive(const QString& driveID) override
    {
        return CLXCloudManager::singleton().getBindDrive(driveID);
    }

    // The task list the main page keeps in the hub; without one the task runs unseen.
    void addNewLocalSyncTask(const std::shared_ptr<CLXOfflineTaskEntity>& task) override
    {
        if (auto* list = dynamic_cast<LocalSyncTaskList*>(CLXCloudManager::singleton().syncTransferViewController()))
            list->addNewLocalSyncTask(task);
    }
};

} // namespace

void registerAll()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Every row of the provider table, with its drive and manager factories.
        ProviderTable::install();
        ContentClients::registerFactories();
        // iCloud Drive sessions come from the link store, not the account server.
        CLXCloudManager::setICloudDriveFactory(
            {[] { return std::static_pointer_cast<BaseDrive>(std::make_shared<iCloudDrive>()); },
             [](const QString& appleID, const QString& password, const std::weak_ptr<CLXDriveDelegate>& delegate) {
                 return std::static_pointer_cast<CLXBaseManager>(
                     CLXiCloudDriveManager::initWithUserID(appleID, password, delegate));
             }});
        ProviderDrive::setFileSyncMaker([] { return std::make_shared<FileSync>(); });
        CloudHubContent::install();
        OfflineTask::registerWithSession();
        // The task service holds its hub weakly: this one lives for the whole run.
        static const auto hub = std::make_shared<HubForTasks>();
        CLXOfflineTaskManager::singleton().setHub(hub);
    });
}

} // namespace CloudServices
