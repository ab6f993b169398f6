#include "emulator/Demo.h"

#include "emulator/DemoHistory.h"
#include "emulator/DemoShares.h"
#include "emulator/DemoTasks.h"
#include "emulator/Emulator.h"
#include "emulator/FakeCloud.h"
#include "emulator/Providers.h"

#include <httplib.h>

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>
#include <functional>

namespace fakecloud {

namespace {

constexpr const char* kModified = "2024-03-14T09:26:53Z";

// A picture of soft hills under a sky, different for every seed.
std::string picture(int seed, int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int hue = (seed * 67) % 360;
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor::fromHsv(hue, 90, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 40, 255));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 60, 255, 230));
    painter.drawEllipse(QPointF(width * (0.2 + 0.12 * (seed % 5)), height * 0.25), height * 0.12, height * 0.12);
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hills;
        hills.moveTo(0, height);
        for (int x = 0; x <= width; x += 8) {
            const double wave = std::sin((x + seed * 97 + layer * 211) / (60.0 + 25 * layer));
            hills.lineTo(x, height * (0.55 + 0.13 * layer) + wave * height * 0.06);
        }
        hills.lineTo(width, height);
        hills.closeSubpath();
        painter.setBrush(QColor::fromHsv((hue + 90 + 25 * layer) % 360, 120 + 40 * layer, 200 - 45 * layer));
        painter.drawPath(hills);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 88);
    return bytes.toStdString();
}

// The demo tree of one drive, through its service's own ways of adding a folder and a file.
void seedTree(const std::function<void(const std::string& path)>& addFolder,
              const std::function<void(const std::string& path, const std::string& bytes)>& addFile,
              const std::string& providerName, int variant)
{
    for (const char* folder : {"/Documents", "/Photos", "/Photos/Holiday", "/Projects", "/Projects/Garden"})
        addFolder(folder);
    addFile("/Welcome.txt",
            "Welcome to the Nubelink demonstration.\n\n"
            "This " + providerName +
                " drive lives in the local service emulator: nothing you do here leaves "
                "this computer, and it is gone when the emulator stops.\n");
    addFile("/Documents/Shopping list.md",
            "# Shopping list\n\n- bread\n- tomatoes\n- olive oil\n- coffee\n");
    addFile("/Documents/Budget 2024.csv",
            "month,income,spent\nJanuary,3200,2875\nFebruary,3200,2990\nMarch,3350,2710\n");
    addFile("/Documents/Settings.json",
            "{\n  \"theme\": \"light\",\n  \"language\": \"en\",\n  \"sync\": true\n}\n");
    addFile("/Projects/Garden/Plan.txt",
            "Spring: beans, peas, lettuce.\nSummer: tomatoes, courgettes.\nAutumn: garlic.\n");
    const int base = variant * 10;
    addFile("/Photos/Sunrise.jpg", picture(base + 1, 1024, 683, "JPEG"));
    addFile("/Photos/Meadow.png", picture(base + 2, 640, 480, "PNG"));
    addFile("/Photos/Holiday/Beach.jpg", picture(base + 3, 1200, 800, "JPEG"));
    addFile("/Photos/Holiday/Hills.jpg", picture(base + 4, 800, 1000, "JPEG"));
    addFile("/Photos/Holiday/Lake.png", picture(base + 5, 512, 512, "PNG"));
    addFile("/Projects/Garden/Sketch.png", picture(base + 6, 480, 360, "PNG"));
}

void seedDrive(ProviderEmulator& drive, const std::string& providerName, int variant)
{
    seedTree([&drive](const std::string& path) { drive.addFolder(path); },
             [&drive](const std::string& path, const std::string& bytes) {
                 drive.addFileWithContent(path, bytes, kModified);
             },
             providerName, variant);
}

} // namespace

std::string makeDemoPassword()
{
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string password;
    for (int i = 0; i < 20; ++i)
        password += alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))];
    return password;
}

// The published update list: a newer build than the program's with notes in two
// languages, whose download page is the emulator's own.
void serveUpdateList(FakeCloud& cloud)
{
    cloud.route("GET", "/update", [](const httplib::Request& req, httplib::Response& res) {
        const std::string page = "http://" + req.get_header_value("Host") + "/download";
        const auto note = [&page](const char* language, std::initializer_list<const char*> lines) {
            std::string xml = std::string("<dict><key>language</key><string>") + language +
                              "</string><key>text</key><array>";
            for (const char* line : lines)
                xml += std::string("<string>") + line + "</string>";
            return xml + "</array><key>url</key><string>" + page + "</string></dict>";
        };
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<plist version=\"1.0\"><dict><key>mac</key><dict><key>update</key><dict>"
                          "<key>product</key><dict><key>build</key><string>20270115</string>"
                          "<key>version</key><string>1.1.0</string></dict><key>text</key><array>";
        xml += note("en", {"- Faster listing of large folders", "- Feedback with attachments",
                           "- The interface switches language at once"});
        xml += note("de", {"- Schnellere Anzeige großer Ordner", "- Feedback mit Anhängen",
                           "- Die Oberfläche wechselt die Sprache sofort"});
        xml += "</array></dict></dict></dict></plist>\n";
        res.set_content(xml, "application/x-plist");
    });
    cloud.route("GET", "/download", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Download</title></head>"
                        "<body><h1>Nubelink 1.1.0</h1><p>The demonstration's download page.</p></body></html>",
                        "text/html; charset=utf-8");
    });
}

DemoUser seedDemo(Emulator& emulator)
{
    serveUpdateList(emulator.cloud());
    DemoUser user{kDemoEmail, makeDemoPassword(), kDemoCodeEmail, makeDemoPassword(), {}, {}, {}};
    for (int i = 0; i < 6; ++i)
        user.code += char('0' + QRandomGenerator::system()->bounded(10));
    AccountServer& account = emulator.account();
    account.addUser(user.email, user.password);
    account.setBrowserSignInUser(user.email);
    account.addUser(user.codeEmail, user.codePassword, user.code);
    AccountServer::Profile profile;
    profile.nickname = "Demo";
    profile.firstname = "Demo";
    profile.lastname = "User";
    account.setProfile(user.email, profile);

    int variant = 0;
    for (const ProviderKind& kind : providerKinds()) {
        ProviderEmulator* drive = emulator.provider(kind.serviceWord);
        if (!drive)
            continue;
        drive->setOwner("Demo User", user.email);
        seedDrive(*drive, kind.displayName, variant++);
        AccountServer::LinkedDrive linked;
        linked.service = kind.serviceWord;
        linked.name = kind.displayName;
        linked.email = user.email;
        linked.total = "2147483648";
        linked.used = "5242880";
        linked.expiresTimestamp = QDateTime::currentSecsSinceEpoch() + 3600;
        const std::string id = account.addLinkedDrive(user.email, linked);
        emulator.tasks().setDriveService(id, kind.serviceWord);
    }
    seedDemoHistory(emulator, user.email, profile);

    seedDemoShares(emulator, user.email);

    // An Apple ID that asks for a two-step code, linked from the add-cloud page.
    user.appleID = kDemoAppleID;
    user.applePassword = makeDemoPassword();
    ICloudService& icloud = emulator.icloud();
    icloud.addAccount(user.appleID, user.applePassword, "Demo User", true);
    seedTree([&icloud, &user](const std::string& path) { icloud.addFolder(user.appleID, path); },
             [&icloud, &user](const std::string& path, const std::string& bytes) {
                 icloud.addFile(user.appleID, path, bytes);
             },
             "iCloud Drive", variant);
    seedDemoTasks(emulator);
    return user;
}

} // namespace fakecloud
