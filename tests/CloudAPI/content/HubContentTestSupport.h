#pragma once
// The hub signed in to the emulated account server, its content clients in place.

#include "CloudAPI/account/AccessHistory.h"
#include "CloudAPI/account/CollectionFavorite.h"
#include "CloudAPI/account/LinkedDriveRegistry.h"
#include "CloudAPI/account/LoginAuthorizationDrive.h"
#include "ContentTestSupport.h"
#include "hub/CLXCloudManagerContent.h"

#include <QJsonArray>

#include <httplib.h>

class HubContentTest : public ContentTest {
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        CloudHubContent::install();
        CloudHubContent::setRemovalPause([](std::chrono::milliseconds) {});
        for (const QString& word : LinkedDriveRegistry::serviceWords())
            LinkedDriveRegistry::shared().registerFactory(word, [] { return std::make_shared<BaseDrive>(); });
        NotificationLog login({CloudHubNotification::AccountLoginSuccessed});
        hub().loginAccount(kEmail, "secret-pw", false, {}, false);
        ASSERT_TRUE(waitFor([&] { return !login.notes.empty(); }));
        ASSERT_TRUE(hub().getBindDrive("drive-dbx"));
        ASSERT_TRUE(hub().userTable());
        // The hub is one for the whole run: rows an earlier test left go.
        hub().starAry().clear();
        hub().shareAry().clear();
        hub().collectionShareAry().clear();
        // Paced clients go as fast as the server answers.
        history()->setPacePause([](std::chrono::milliseconds) {});
        favorites()->setPacePause([](std::chrono::milliseconds) {});
    }

    static CLXCloudManager& hub() { return CLXCloudManager::singleton(); }
    static std::shared_ptr<AccessHistory> history()
    {
        return std::dynamic_pointer_cast<AccessHistory>(hub().driveManager()->accessHistory());
    }
    static std::shared_ptr<CollectionFavorite> favorites()
    {
        return std::dynamic_pointer_cast<CollectionFavorite>(hub().driveManager()->collectionFavorite());
    }

    // `count` records of a kind for the Dropbox drive, with ids "<prefix>-<n>".
    void seedMany(const char* kind, int count, const std::string& prefix = "item")
    {
        for (int i = 0; i < count; ++i)
            seed(kind, "/" + prefix + "-" + std::to_string(i) + ".txt");
    }

    static CLXDriveModelPtr row(const QString& historyID, const QString& item = {})
    {
        auto model = std::make_shared<CLXDriveModel>();
        model->setHistoryID(historyID);
        model->setItemIDOrPath(item);
        return model;
    }
};
