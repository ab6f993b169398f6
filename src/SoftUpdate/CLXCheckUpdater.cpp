/*
 * Downloads the update-information property list to a temp file, parses it, compares build dates
 * and tells a listener whether to offer an update. checkUpdate starts a GET through a manager it
 * creates on first use and streams the data into the file. finished judges the result by network
 * error, HTTP status and whether the file was written. On success, downloadDidFinish parses the
 * file, updates the must-update fields of the software info and, for automatic checks, consults
 * the skipped build date before calling UpdaterStatus. The listener is held weakly; once it is
 * gone, nothing is reported. isAllowedDownloadURL limits the addresses openDownloadURL will open.
 */
#include "SoftUpdate/CLXCheckUpdater.h"

#include "SoftUpdate/CLXLogManager.h"
#include "SoftUpdate/PropertyListReader.h"
#include "core/CLXSoftWareInfo.h"
#include "core/Endpoints.h"
#include "core/LocalizedText.h"
#include "core/TempHelper.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace {

// UserDefaults key that holds the build date the user chose to skip.
const QString kSkipBuildDateKey = QStringLiteral("skip_build_date");

// The localised file name, else a fixed one; always one path component.
QString localUpdateFileName()
{
    const QString key = QStringLiteral("update_url_2");
    const QString name = LocalizedText(key);
    // A lookup that returns the key itself counts as untranslated.
    return AppPaths::safeComponent(name.isEmpty() || name == key ? QStringLiteral("UpdateInfo.plist") : name);
}

// A text entry; a missing one (or one of another type) stays null.
QString textOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QVariantMap mapOf(const QVariantMap& map, const QString& key)
{
    // Any value that is not a map gives an empty map, so chained lookups such as mac then update
    // end up empty instead of failing.
    return map.value(key).toMap();
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

CLXCheckUpdater::CLXCheckUpdater(bool manual)
    : m_isManual(manual)
    , m_software(CLXSoftWareInfo::singleton())
{
    // The address, the file name and the local path are fixed once here.
    m_updateFileUrlPath = updateInformationURL();
    m_updateFileName = localUpdateFileName();
    m_updateFileLocalPath = TempHelper::getAppTempPath() + "/" + m_updateFileName;
}

CLXCheckUpdater::~CLXCheckUpdater()
{
    // Disconnecting before abort keeps the finished signal that abort emits from reaching an
    // object being destroyed.
    if (m_urlDown) {
        m_urlDown->disconnect();
        m_urlDown->abort();
    }
}

QString CLXCheckUpdater::updateInformationURL()
{
    return Endpoints::updateInfo();
}

void CLXCheckUpdater::setListener(std::weak_ptr<CLXCheckUpdaterListener> listener)
{
    m_listener = std::move(listener);
}

void CLXCheckUpdater::checkUpdate()
{
    const QUrl url(m_updateFileUrlPath);
    // An invalid or schemeless address starts nothing, and the listener is never called.
    if (!url.isValid() || url.scheme().isEmpty())
        return;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    // 60 seconds.
    request.setTransferTimeout(60 * 1000);

    // A new download replaces the previous one.
    if (m_urlDown) {
        m_urlDown->disconnect();
        m_urlDown->abort();
        m_urlDown->deleteLater();
    }
    m_file.reset();
    if (!m_manager)
        m_manager = std::make_unique<QNetworkAccessManager>();

    // The old file is removed first because NewOnly refuses to open a file that already exists. If
    // opening still fails, the download runs but its data is dropped, and finished reports that it
    // could not be stored.
    QFile::remove(m_updateFileLocalPath);
    m_file = std::make_unique<QFile>(m_updateFileLocalPath);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        m_file.reset();

    // Certificates are always verified: sslErrors is never answered with ignoreSslErrors.
    QNetworkReply* reply = m_manager->get(request);
    m_urlDown = reply;
    // The handlers live in the manager's context and write each chunk as it arrives.
    QObject::connect(reply, &QNetworkReply::readyRead, m_manager.get(), [this, reply] {
        const QByteArray chunk = reply->readAll();
        if (m_file)
            m_file->write(chunk);
    });
    QObject::connect(reply, &QNetworkReply::finished, m_manager.get(), [this] { finished(); });
}

void CLXCheckUpdater::finished()
{
    QNetworkReply* reply = m_urlDown;
    // A second report for the same reply finds null here and does nothing.
    if (!reply)
        return;
    // The listener may release this check; the reply must outlive its own signal.
    m_urlDown = nullptr;
    reply->disconnect();
    // Detached from the manager, so destroying the manager together with this check cannot delete
    // the reply while its signal is still being delivered.
    reply->setParent(nullptr);
    reply->deleteLater();

    // Status 0, when there is no HTTP status, passes. Any status outside 2xx fails: 304 gives
    // "HTTP status 304".
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString error;
    if (reply->error() != QNetworkReply::NoError)
        error = reply->errorString();
    else if (status != 0 && (status < 200 || status > 299))
        error = QStringLiteral("HTTP status %1").arg(status);

    bool written = false;
    if (m_file) {
        m_file->write(reply->readAll());
        // Counts as written only when the flush succeeds and the file reports no error.
        written = m_file->flush() && m_file->error() == QFileDevice::NoError;
        m_file->close();
        m_file.reset();
    }
    // A network or HTTP error takes precedence over the storage message.
    if (error.isEmpty() && !written)
        error = QStringLiteral("the update information could not be stored");

    if (!error.isEmpty()) {
        // The partial file is removed, so nothing stale is left to parse.
        QFile::remove(m_updateFileLocalPath);
        downloadDidFail(error);
        return;
    }
    downloadDidFinish();
}

std::shared_ptr<CLXUpdateInfo> CLXCheckUpdater::parsePlistContent(const QString& localPath) const
{
    auto info = std::make_shared<CLXUpdateInfo>();
    QFile file(localPath);
    if (file.open(QIODevice::ReadOnly)) {
        // Expected layout: mac, then update, holding product (build, min, version) and text (a
        // list of notes, each with language, a list of lines and url). Parts that are missing or
        // of the wrong type stay empty.
        const QVariantMap root = PropertyListReader::read(file.readAll()).toMap();
        const QVariantMap update = mapOf(mapOf(root, "mac"), "update");
        if (update.value("product").typeId() == QMetaType::QVariantMap) {
            const QVariantMap product = mapOf(update, "product");
            info->buildDate = textOf(product, "build");
            info->minBuildDate = textOf(product, "min");
            info->version = textOf(product, "version");
        }
        for (const QVariant& element : update.value("text").toList()) {
            if (element.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap note = element.toMap();
            CLXUpdateLogDetail detail;
            detail.language = textOf(note, "language");
            for (const QVariant& line : note.value("text").toList()) {
                if (line.typeId() == QMetaType::QString)
                    detail.updateLogs << line.toString();
            }
            detail.updateUrl = textOf(note, "url");
            info->updateLogArray.append(detail);
        }
    }
    // A missing or unreadable file still yields an info with an empty build date, which leads to
    // Nothing.
    info->isauto = !m_isManual;
    return info;
}

void CLXCheckUpdater::downloadDidFinish()
{
    // With no listener, nothing is parsed and nothing is saved.
    const auto listener = m_listener.lock();
    if (!listener)
        return;

    auto info = parsePlistContent(m_updateFileLocalPath);
    const QString running = m_software.buildDate();
    UpdateCheckStatus status = UpdateCheckStatus::Nothing;

    // An update exists only when the offered build is numerically later than the running one.
    if (!info->buildDate.isEmpty() && numericCompare(running, info->buildDate) < 0) {
        // The update is compulsory when the running build is older than the minimum. For example,
        // running 20230105 with a minimum of 20230210 is compulsory.
        if (!info->minBuildDate.isEmpty() && numericCompare(running, info->minBuildDate) < 0) {
            m_software.setMustUpdate(true);
            info->isMustUpdate = true;
            m_software.setMustUpdateBuild(info->buildDate);
            m_software.setMustUpdateVersion(info->version);
            if (!info->updateLogArray.isEmpty())
                m_software.setMustUpdateURL(info->updateLogArray.first().updateUrl);
        } else {
            m_software.setMustUpdate(false);
            m_software.setMustUpdateBuild(QString());
            m_software.setMustUpdateVersion(QString());
            m_software.setMustUpdateURL(QString());
            info->isMustUpdate = false;
        }
        m_software.save();

        // A manual check, or a compulsory update, always shows. An automatic check shows when no
        // skip is stored, or when the offered build is later than the skipped one.
        if (m_isManual || m_software.mustUpdate()) {
            status = UpdateCheckStatus::ShowUpdate;
        } else {
            const QVariant skip = UserDefaults::standard().objectForKey(kSkipBuildDateKey);
            const bool unset = !skip.isValid() || skip.isNull();
            m_software.setSkipedVersion(unset ? QString() : skip.toString());
            status = unset || numericCompare(info->buildDate, skip.toString()) > 0 ? UpdateCheckStatus::ShowUpdate
                                                                                    : UpdateCheckStatus::Nothing;
        }
    } else {
        // When there is no newer build, the compulsory fields are cleared and saved. The listener
        // then gets Nothing, together with the parsed info.
        m_software.setMustUpdate(false);
        m_software.setMustUpdateBuild(QString());
        m_software.setMustUpdateVersion(QString());
        m_software.setMustUpdateURL(QString());
        m_software.save();
    }
    listener->UpdaterStatus(status, info, m_isManual);
}

void CLXCheckUpdater::downloadDidFail(const QString& error)
{
    if (const auto listener = m_listener.lock())
        listener->UpdaterStatus(UpdateCheckStatus::DownloadFailed, nullptr, m_isManual);
}

bool CLXCheckUpdater::isAllowedDownloadURL(const QString& text)
{
    // Needs a strict parse with a host. https is allowed for any host; http only for a loopback
    // host, so an http address on any other host is refused.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool CLXCheckUpdater::openDownloadURL(const QString& text)
{
    if (!isAllowedDownloadURL(text)) {
        // Only the scheme is named: the address itself is outside text.
        const QString scheme = QUrl(text).scheme().left(16);
        CLXLogManager::singleton().writeWarnLog(
            QStringLiteral("Refused to open the update address: scheme \"%1\" is not https").arg(scheme));
        return false;
    }
    // Opens the same strict parse that was checked.
    return Workspace::openURL(QUrl(text, QUrl::StrictMode));
}

// Compares digit runs by value and every other character by code unit. "1.10" against "1.9"
// compares 1 with 1, then '.' with '.', then 10 with 9; the run lengths 2 and 1 decide, giving 1.
// "007" and "7" compare equal.
int CLXCheckUpdater::numericCompare(const QString& a, const QString& b)
{
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a.at(i)) && digit(b.at(j))) {
            // Whole runs of digits compare by value: without leading zeros, the longer is larger.
            qsizetype ei = i;
            while (ei < a.size() && digit(a.at(ei)))
                ++ei;
            qsizetype ej = j;
            while (ej < b.size() && digit(b.at(ej)))
                ++ej;
            qsizetype si = i;
            // Leading zeros are skipped, but one digit is kept, so "000" compares as "0".
            while (si + 1 < ei && a.at(si) == u'0')
                ++si;
            qsizetype sj = j;
            while (sj + 1 < ej && b.at(sj) == u'0')
                ++sj;
            const qsizetype li = ei - si;
            const qsizetype lj = ej - sj;
            if (li != lj)
                return li < lj ? -1 : 1;
            const int c = QStringView(a).mid(si, li).compare(QStringView(b).mid(sj, lj));
            if (c != 0)
                return c < 0 ? -1 : 1;
            // The two indexes can move by different amounts when the runs differ in leading zeros.
            i = ei;
            j = ej;
            continue;
        }
        if (a.at(i) != b.at(j))
            return a.at(i) < b.at(j) ? -1 : 1;
        ++i;
        ++j;
    }
    // Once a common prefix matches, the longer text is larger: "1.2" against "1.2.0" gives -1.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}
