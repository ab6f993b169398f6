/*
 * Holds the running software's name, version, update flags and first-run state, created once
 * through singleton(). The constructor sets defaults, then overrides the name, MustUpdate and
 * NewVersion from the software-information property list read through libplist's C++ wrapper. It
 * then decides the first run from user defaults and writes the list back. The date format string
 * follows the chosen language and is recomputed whenever the language is set.
 */
#include "core/CLXSoftWareInfo.h"

#include "core/TempHelper.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QSaveFile>
#include <QVariant>

#include <plist/plist++.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char kProductName[] = "ProductName";
const char kMustUpdate[] = "MustUpdate";
const char kNewVersion[] = "NewVersion";
const QString kNotFirstLaunch = QStringLiteral("notfirst_launch");

// The list as a dictionary; nothing when the file is missing or holds something else.
// Both the XML and the binary form are read; save() writes XML.
std::unique_ptr<PList::Dictionary> readDictionary(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return nullptr;
    std::unique_ptr<PList::Structure> root;
    if (bytes.startsWith("bplist00"))
        root.reset(PList::Structure::FromBin(std::vector<char>(bytes.begin(), bytes.end())));
    else
        root.reset(PList::Structure::FromXml(bytes.toStdString()));
    auto* dict = dynamic_cast<PList::Dictionary*>(root.get());
    if (!dict)
        return nullptr;
    root.release();
    return std::unique_ptr<PList::Dictionary>(dict);
}

// A missing key gives nullptr, so the callers' dynamic_cast also yields null and the default
// stays.
PList::Node* valueFor(PList::Dictionary& dict, const char* key)
{
    auto it = dict.Find(key);
    return it == dict.End() ? nullptr : it->second;
}

// Bool counts as a number, so a stored false passes the first-run test below.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

CLXSoftWareInfo& CLXSoftWareInfo::singleton()
{
    static CLXSoftWareInfo instance; // thread-safe creation
    return instance;
}

QString CLXSoftWareInfo::plistPath()
{
    return TempHelper::resourcePathOfAppDir(QStringLiteral("CLXSoftware-Info"), QStringLiteral("plist"));
}

CLXSoftWareInfo::CLXSoftWareInfo()
{
    // Defaults first. Language 0 gives the "MM/dd/yyyy" format until a language is chosen.
    m_productName = QStringLiteral("Nubelink");
    m_buildDate = QStringLiteral("20190408");
    checkSystemDateFormatter();
    m_version = Bundle::bundleVersion();

    if (auto dict = readDictionary(plistPath())) {
        if (auto* name = dynamic_cast<PList::String*>(valueFor(*dict, kProductName)))
            m_productName = QString::fromStdString(name->GetValue());
        // Both a boolean and an integer are accepted; an integer 2 reads as true, 0 as false.
        if (auto* node = valueFor(*dict, kMustUpdate)) {
            if (auto* flag = dynamic_cast<PList::Boolean*>(node))
                m_mustUpdate = flag->GetValue();
            else if (auto* number = dynamic_cast<PList::Integer*>(node))
                m_mustUpdate = number->GetValue() != 0;
        }
        if (auto* newVersion = dynamic_cast<PList::String*>(valueFor(*dict, kNewVersion))) {
            // An empty string in the file is still "set".
            m_newversion = QString::fromStdString(newVersion->GetValue());
            // A null result would read as "unset" and save() would skip the key, so it becomes a
            // non-null empty string.
            if (m_newversion.isNull())
                m_newversion = QLatin1String("");
        }
    }

    // A stored false marks a later run; absent, true or anything else is a first run.
    const QVariant notFirst = UserDefaults::standard().objectForKey(kNotFirstLaunch);
    // Example: a stored string "false" is not a number, so the run counts as first and false is
    // stored for the next construction.
    if (notFirst.isValid() && isNumber(notFirst) && !notFirst.toBool()) {
        m_isFirstRun = false;
    } else {
        m_isFirstRun = true;
        UserDefaults::standard().setObject(kNotFirstLaunch, false);
    }

    // Writes MustUpdate back into the list; with no list present nothing is written.
    save();
}

void CLXSoftWareInfo::setChooseLanguageType(LanguageType type)
{
    m_chooseLanguageType = static_cast<int32_t>(type);
    checkSystemDateFormatter();
}

// Japanese (1) and Chinese (7) use year first, French, German, Spanish and Arabic use day first,
// and English or any other value uses month first.
void CLXSoftWareInfo::checkSystemDateFormatter()
{
    switch (m_chooseLanguageType.load()) {
    case 1:
    case 7:
        m_systemDateFormatter = QStringLiteral("yyyy/MM/dd");
        break;
    case 2:
    case 3:
    case 6:
    case 8:
        m_systemDateFormatter = QStringLiteral("dd/MM/yyyy");
        break;
    default:
        m_systemDateFormatter = QStringLiteral("MM/dd/yyyy");
        break;
    }
}

// Re-reads the file so that keys this class does not know are kept. A missing or non-dictionary
// list is never created or replaced.
void CLXSoftWareInfo::save()
{
    const QString path = plistPath();
    auto dict = readDictionary(path);
    if (!dict)
        return;
    dict->Set(kMustUpdate, PList::Boolean(m_mustUpdate));
    if (!m_newversion.isNull())
        dict->Set(kNewVersion, PList::String(m_newversion.toStdString()));

    const std::string xml = dict->ToXml();
    // Written whole to a temporary file and renamed, so a crash never leaves half a list.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(xml.data(), qint64(xml.size()));
    file.commit();
}
