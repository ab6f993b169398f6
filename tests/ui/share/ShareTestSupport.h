#pragma once
// A signed-in hub over the emulator with one linked Dropbox drive and the account
// server's content service, for the share dialog and the share lists.
#include "../UiTestSupport.h"
#include "support/TestWait.h"

#include "core/LocalizedText.h"
#include "emulator/ContentService.h"
#include "emulator/DropboxService.h"
#include "hub/CLXCloudManager.h"
#include "hub/CLXCloudManagerContent.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "providers/CloudServices.h"
#include "providers/common/ProviderTestSupport.h"
#include "ui/controls/InputBroadcast.h"
#include "ui/dialogs/CLXAlertSuperView.h"

#include <QJsonDocument>
#include <QJsonObject>

inline QString t(const char* key)
{
    return LocalizedText(QString::fromLatin1(key));
}

class ShareFixture : public ProviderTestEnvironment {
protected:
    void SetUp() override
    {
        ProviderTestEnvironment::SetUp();
        UserDefaults::standard().setObject("AppleLanguages", QStringList({"en"}));
        CloudServices::registerAll();
        email = "share@example.com";
        account->addUser(email, "secret-pw");
        content = std::make_unique<fakecloud::ContentService>(cloud, *account);
        CloudHubContent::install();
        InputBroadcast::install();
        window.resize(1000, 700);
        host = new CLXAlertSuperView(&window);
        host->setGeometry(window.rect());
        Workspace::setRecorder([this](Workspace::Action, const QString& url) { opened << url; });
    }
    void TearDown() override
    {
        Workspace::setRecorder({});
        InputBroadcast::uninstall();
        if (signedIn)
            CLXCloudManager::singleton().logoutAccount();
        if (!driveID.isEmpty())
            CLXCloudManager::singleton().cloudManagerDic().remove(driveID);
        content.reset();
        UserDefaults::standard().removeObjectForKey("AppleLanguages");
        ProviderTestEnvironment::TearDown();
        cloud.stop();
    }

    void signIn()
    {
        dropbox = fakecloud::DropboxService::install(cloud);
        static int linkedSoFar = 0;
        fakecloud::AccountServer::LinkedDrive drive;
        drive.id = "dropbox-share-" + std::to_string(++linkedSoFar);
        drive.service = "dropbox";
        drive.name = "My Dropbox";
        drive.token = "dropbox-token";
        drive.expiresTimestamp = QDateTime::currentSecsSinceEpoch() + 3600;
        const std::string id = account->addLinkedDrive(email, drive);
        fakecloud::AccountServer* server = account.get();
        dropbox->setTokenValidator([server, id](const std::string& tk) { return server->isProviderTokenValid(id, tk); });
        driveID = QString::fromStdString(id);
        NotificationObservers watch;
        bool done = false;
        watch.add(CloudHubNotification::AccountLoginSuccessed, [&](const Notification&) { done = true; });
        CLXCloudManager::singleton().loginAccount(QString::fromStdString(email), "secret-pw", false, QString(), false);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        signedIn = true;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    CLXDriveModelPtr file(const QString& name, const QString& driveType = QStringLiteral("dropbox"))
    {
        auto m = std::make_shared<CLXDriveModel>();
        m->setItemIDOrPath("/" + name);
        m->setFilePath("/" + name);
        m->setFileName(name);
        m->setDriveID(driveID);
        m->setDriveType(driveType);
        return m;
    }

    // The JSON bodies the account server got on a path pattern, in order.
    std::vector<QJsonObject> bodies(const std::string& method, const std::string& pattern) const
    {
        std::vector<QJsonObject> out;
        for (const auto& r : cloud.requestsTo(pattern)) {
            if (r.method == method)
                out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object());
        }
        return out;
    }

    std::unique_ptr<fakecloud::ContentService> content;
    std::shared_ptr<fakecloud::DropboxService> dropbox;
    QWidget window;
    CLXAlertSuperView* host = nullptr;
    QString driveID;
    bool signedIn = false;
    QStringList opened;
};
