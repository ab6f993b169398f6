#include "emulator/DemoShares.h"

#include "emulator/Emulator.h"
#include "emulator/EmulatorJson.h"

#include <QDateTime>
#include <QJsonObject>

namespace fakecloud {

namespace {

std::string serverTime(const QDateTime& at)
{
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z")).toStdString();
}

} // namespace

void seedDemoShares(Emulator& emulator, const std::string& email)
{
    using emulatorjson::q;
    ContentService& content = emulator.content();
    const auto drives = emulator.account().linkedDrives(email);
    if (drives.size() < 2)
        return;
    const std::string base = emulator.cloud().advertisedBaseUrl() + "/s/";
    const QDateTime now = QDateTime::currentDateTimeUtc();

    struct Own {
        size_t drive;
        const char* path;
        bool isPublic;
        const char* password;
        int maxDownload;
        int downloads;
        int visits;
        const char* select; // the validity chosen, null for none
    };
    const Own own[] = {
        {0, "/Welcome.txt", true, nullptr, 0, 0, 12, nullptr},
        {0, "/Documents/Budget 2024.csv", false, "k7p2", 0, 0, 4, nullptr},
        {1, "/Photos/Sunrise.jpg", true, nullptr, 10, 3, 9, "7 days"},
    };
    int n = 0;
    for (const Own& link : own) {
        QJsonObject entry = content.makeRecord(email, drives[link.drive].id, link.path, false);
        entry.insert("url", q(base + "demo" + std::to_string(++n)));
        entry.insert("public", link.isPublic);
        entry.insert("password", link.password ? QJsonValue(QString::fromLatin1(link.password)) : QJsonValue());
        entry.insert("max_download", link.maxDownload);
        entry.insert("download_number", link.downloads);
        entry.insert("visit", link.visits);
        entry.insert("expire_at", link.select ? QJsonValue(q(serverTime(now.addDays(7)))) : QJsonValue());
        entry.insert("expire_select", link.select ? QJsonValue(QString::fromLatin1(link.select)) : QJsonValue());
        content.addEntry(email, ContentService::kShare, entry);
    }

    // Links of a friend, starred on this account.
    struct Starred {
        const char* name;
        const char* service;
        bool isFolder;
        int visits;
        int maxDownload;
        int expireDays; // 0: none
    };
    const Starred starred[] = {
        {"Team photos", "google", true, 31, 0, 0},
        {"Recipes.pdf", "onedrive", false, 7, 20, 30},
    };
    int id = 9000;
    for (const Starred& s : starred) {
        const std::string at = serverTime(now.addDays(-2));
        const QJsonObject link{
            {"id", ++id},
            {"url", q(base + "friend" + std::to_string(id))},
            {"name", QString::fromLatin1(s.name)},
            {"service", QString::fromLatin1(s.service)},
            {"is_folder", s.isFolder ? 1 : 0},
            {"visit", s.visits},
            {"max_download", s.maxDownload},
            {"expire_at", s.expireDays ? QJsonValue(q(serverTime(now.addDays(s.expireDays)))) : QJsonValue()},
        };
        content.addEntry(email, ContentService::kStarredShare,
                         QJsonObject{{"created_at", q(at)}, {"updated_at", q(at)}, {"share_file", link}});
    }
}

} // namespace fakecloud
