#include "emulator/DemoHistory.h"

#include "emulator/BoxService.h"
#include "emulator/ContentService.h"
#include "emulator/DropboxService.h"
#include "emulator/Emulator.h"
#include "emulator/FakeCloud.h"
#include "emulator/GoogleDriveService.h"

#include <httplib.h>

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <optional>

namespace fakecloud {

namespace {

// A round-faced figure on a warm background, as a PNG.
std::string avatarPicture()
{
    const int side = 96;
    QImage image(side, side, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient background(side * 0.3, side * 0.3, side);
    background.setColorAt(0, QColor(0xff, 0xc8, 0x7a));
    background.setColorAt(1, QColor(0xe8, 0x7a, 0x4c));
    painter.fillRect(image.rect(), background);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xfd, 0xf1, 0xe4));
    painter.drawEllipse(QPointF(side / 2.0, side * 0.4), side * 0.2, side * 0.2);
    QPainterPath shoulders;
    shoulders.addEllipse(QPointF(side / 2.0, side * 1.02), side * 0.36, side * 0.34);
    painter.drawPath(shoulders);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

struct Item {
    std::string service;  // the linked drive's service word
    std::string path;     // in the demo tree
    bool isFolder = false;
    int daysAgo = 0;
    int minutes = 0;      // past the start of that day's hour
    bool favourite = false;
};

// The history, newest first.
const Item kItems[] = {
    {"dropbox", "/Photos/Sunrise.jpg", false, 0, 5, true},
    {"google", "/Documents/Budget 2024.csv", false, 0, 48},
    {"box", "/Photos/Holiday", true, 1, 12},
    {"dropbox", "/Documents", true, 1, 37, true},
    {"google", "/Photos/Meadow.png", false, 2, 3},
    {"box", "/Projects/Garden/Plan.txt", false, 2, 41},
    {"dropbox", "/Photos/Holiday/Beach.jpg", false, 3, 16},
    {"google", "/Projects/Garden", true, 3, 52},
    {"box", "/Documents/Shopping list.md", false, 4, 9},
    {"dropbox", "/Welcome.txt", false, 5, 30},
    {"google", "/Photos/Holiday/Lake.png", false, 6, 22},
    {"box", "/Photos/Holiday/Hills.jpg", false, 7, 44},
};

struct Found {
    std::string id;
    std::string name;
    int64_t size = 0;
};

std::optional<Found> find(Emulator& emulator, const std::string& service, const std::string& path)
{
    ProviderEmulator* provider = emulator.provider(service);
    if (auto* dropbox = dynamic_cast<DropboxService*>(provider)) {
        if (const auto e = dropbox->entryAt(path))
            return Found{e->id, e->name, e->size};
    } else if (auto* google = dynamic_cast<GoogleDriveService*>(provider)) {
        if (const auto e = google->entryAt(path))
            return Found{e->id, e->name, e->size};
    } else if (auto* box = dynamic_cast<BoxService*>(provider)) {
        if (const auto e = box->entryAt(path))
            return Found{e->id, e->name, e->size};
    }
    return std::nullopt;
}

QString stamp(int daysAgo, int minutes)
{
    const QDateTime at = QDateTime::currentDateTimeUtc().addDays(-daysAgo).addSecs(-(minutes * 60 + daysAgo % 5 * 3600));
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
}

} // namespace

void seedDemoHistory(Emulator& emulator, const std::string& email, AccountServer::Profile profile)
{
    const std::string picture = avatarPicture();
    emulator.cloud().route("GET", kDemoAvatarPath, [picture](const httplib::Request&, httplib::Response& res) {
        res.set_content(picture, "image/png");
    });
    profile.avatar = kDemoAvatarPath;
    emulator.account().setProfile(email, profile);

    ContentService& content = emulator.content();
    const std::vector<AccountServer::LinkedDrive> drives = emulator.account().linkedDrives(email);
    for (const Item& item : kItems) {
        const auto drive = std::find_if(drives.begin(), drives.end(),
                                        [&](const AccountServer::LinkedDrive& d) { return d.service == item.service; });
        const auto found = find(emulator, item.service, item.path);
        if (drive == drives.end() || !found)
            continue;
        QJsonObject record = content.makeRecord(email, drive->id, found->id, item.isFolder);
        const QString when = stamp(item.daysAgo, item.minutes);
        record.insert("created_at", when);
        record.insert("updated_at", when);
        record.insert("name", QString::fromStdString(found->name));
        if (!item.isFolder) {
            const auto dot = found->name.find_last_of('.');
            record.insert("file_extension", dot == std::string::npos ? QString() : QString::fromStdString(found->name.substr(dot + 1)));
        }
        record.insert("size_byte", item.isFolder ? QJsonValue() : QJsonValue(qint64(found->size)));
        // Dropbox folders open by their path.
        if (item.service == "dropbox")
            record.insert("path", QString::fromStdString(item.path));
        content.addEntry(email, ContentService::kHistory, record);
        if (item.favourite)
            content.addEntry(email, ContentService::kFavorite, record);
    }
}

} // namespace fakecloud
