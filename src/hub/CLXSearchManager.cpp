#include "hub/CLXSearchManager.h"

#include "SoftUpdate/CLXLogManager.h"
#include "core/DateHelper.h"
#include "core/ProviderDescriptor.h"
#include "hub/CLXCloudManager.h"
#include "platform/Clock.h"

#include <QTimeZone>

#include <spdlog/spdlog.h>

namespace {

const QString kPageSize = QStringLiteral("100");

bool isSearchedType(const QString& type)
{
    const ProviderDescriptor* row = ProviderRegistry::find(type);
    return row && row->searched;
}

} // namespace

// What a manager talks to: one per search or path walk, so that whatever answers
// late reaches the run that asked, which is no longer the current one.
class CLXSearchManager::Receiver : public CLXBaseManagerSearchDelegate {
public:
    enum class Kind { Search, Walk };
    Receiver(std::weak_ptr<CLXSearchManager> owner, Kind kind, quint64 generation)
        : m_owner(std::move(owner)), m_kind(kind), m_generation(generation)
    {
    }

    void loadDriveComplete(const CLXDriveModelList& rows, const QVariant& nextPageToken,
                           const std::shared_ptr<CLXBaseManager>& manager) override
    {
        if (auto owner = m_owner.lock(); owner && m_kind == Kind::Search)
            owner->pageArrived(m_generation, rows, nextPageToken, manager);
    }
    void loadDriveDataFail() override
    {
        if (auto owner = m_owner.lock(); owner && m_kind == Kind::Search)
            owner->pageFailed(m_generation);
    }
    void getFolderComplete(const QVariantList& list) override
    {
        if (auto owner = m_owner.lock(); owner && m_kind == Kind::Walk)
            owner->walkStepArrived(m_generation, list);
    }
    void getFolderFail() override
    {
        if (auto owner = m_owner.lock(); owner && m_kind == Kind::Walk)
            owner->walkStepFailed(m_generation);
    }

private:
    std::weak_ptr<CLXSearchManager> m_owner;
    Kind m_kind;
    quint64 m_generation;
};

CLXSearchManager& CLXSearchManager::singleton()
{
    // Lives until the process ends.
    static std::shared_ptr<CLXSearchManager>* const instance =
        new std::shared_ptr<CLXSearchManager>(std::make_shared<CLXSearchManager>());
    return **instance;
}

CLXSearchManager::CLXSearchManager() = default;
CLXSearchManager::~CLXSearchManager() = default;

// ---- Filters

qint64 CLXSearchManager::getDaysFrom(const QDateTime& from, const QDateTime& to)
{
    return DateHelper::getDaysFrom(from, to);
}

bool CLXSearchManager::isWithinTimeRange(SearchDateCode code, const QDateTime& date)
{
    if (code == SearchDateCode::AnyDate)
        return true;
    if (!date.isValid())
        return false;
    const qint64 d = getDaysFrom(date, Clock::now());
    switch (code) {
    case SearchDateCode::Within30Days:
        return d <= 30;
    case SearchDateCode::Within7Days:
        return d <= 7;
    case SearchDateCode::Yesterday:
        return d == 1;
    case SearchDateCode::Today:
        return d == 0;
    default:
        return false;
    }
}

bool CLXSearchManager::passes(const CLXDriveModel& row) const
{
    if (m_dateTypeEntum != SearchDateCode::AnyDate) {
        const auto date = DateHelper::dateFromString(row.createdDateString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"),
                                                     QTimeZone::systemTimeZone());
        if (!date || !isWithinTimeRange(m_dateTypeEntum, *date))
            return false;
    }
    return m_fileTypeEnum == FileTypeCode::All || row.fileTypeEnum() == m_fileTypeEnum;
}

// ---- Search

void CLXSearchManager::askPage(const std::shared_ptr<CLXBaseManager>& manager, const QString& token)
{
    // The manager may have answered a path walk meanwhile: point it back at the search.
    manager->setSearchDelegete(m_searchReceiver);
    manager->searchContent(m_searchName, kPageSize, token);
}

void CLXSearchManager::searchName(const QString& name, const QString& cloudDriveID, FileTypeCode fileType,
                                  SearchDateCode date)
{
    m_isCancel = false;
    m_allSearch = 0;
    m_fileTypeEnum = fileType;
    m_dateTypeEntum = date;
    m_searchName = name;
    // Pages of the previous search still under way go to its receiver, which is let go here.
    ++m_searchGeneration;
    m_searchReceiver = std::make_shared<Receiver>(weak_from_this(), Receiver::Kind::Search, m_searchGeneration);

    CLXCloudManager& hub = CLXCloudManager::singleton();
    std::vector<std::shared_ptr<CLXBaseManager>> targets;
    if (cloudDriveID.isEmpty()) {
        // Copied first: asking may report at once and change the table.
        const auto table = hub.cloudManagerDic();
        for (const auto& manager : table) {
            if (m_isCancel)
                break;
            const auto drive = manager ? manager->baseDrive() : nullptr;
            if (!drive || !isSearchedType(drive->driveType()))
                continue;
            ++m_allSearch;
            targets.push_back(manager);
        }
    } else {
        const auto drive = hub.getBindDrive(cloudDriveID);
        const auto manager = drive ? hub.getCloudManager(drive) : nullptr;
        if (!manager)
            return;
        m_allSearch = 1;
        targets.push_back(manager);
    }
    const quint64 generation = m_searchGeneration;
    for (const auto& manager : targets) {
        if (m_isCancel || generation != m_searchGeneration)
            break;
        askPage(manager, QString(""));
    }
}

void CLXSearchManager::loadDriveComplete(const CLXDriveModelList& rows, const QVariant& nextPageToken,
                                         const std::shared_ptr<CLXBaseManager>& manager)
{
    pageArrived(m_searchGeneration, rows, nextPageToken, manager);
}

void CLXSearchManager::loadDriveDataFail()
{
    pageFailed(m_searchGeneration);
}

void CLXSearchManager::pageArrived(quint64 generation, const CLXDriveModelList& rows, const QVariant& nextPageToken,
                                   const std::shared_ptr<CLXBaseManager>& manager)
{
    if (generation != m_searchGeneration) {
        spdlog::debug("search: a page of an earlier search was dropped");
        return;
    }
    CLXDriveModelList kept;
    for (const auto& row : rows) {
        if (row && passes(*row))
            kept.append(row);
    }
    const auto target = delegate();

    QString next;
    if (nextPageToken.metaType().id() != QMetaType::QString) {
        const qint64 number = nextPageToken.toLongLong();
        if (number != 0)
            next = QString::number(qint32(number));
    } else {
        next = nextPageToken.toString();
    }
    if (!next.isEmpty()) {
        if (target)
            target->searchDataComplete(kept, false);
        if (!m_isCancel && manager && generation == m_searchGeneration)
            askPage(manager, next);
        return;
    }

    --m_allSearch;
    if (target)
        target->searchDataComplete(kept, m_allSearch == 0);
}

void CLXSearchManager::pageFailed(quint64 generation)
{
    if (generation != m_searchGeneration) {
        spdlog::debug("search: a failure of an earlier search was dropped");
        return;
    }
    if (m_isCancel)
        return;
    --m_allSearch;
    if (m_allSearch == 0) {
        if (auto target = delegate())
            target->searchDataFail();
    }
}

// ---- Path walk

void CLXSearchManager::getFolderInfoFileID(const QString& fileID, const std::shared_ptr<CLXBaseManager>& manager,
                                           bool isFolder)
{
    m_baseManager = manager;
    m_pathAry.clear();
    ++m_walkGeneration;
    m_walkReceiver = std::make_shared<Receiver>(weak_from_this(), Receiver::Kind::Walk, m_walkGeneration);
    if (!manager)
        return;
    manager->setSearchDelegete(m_walkReceiver);
    manager->getFolderInfo(fileID, isFolder);
}

void CLXSearchManager::getFolderComplete(const QVariantList& list)
{
    walkStepArrived(m_walkGeneration, list);
}

void CLXSearchManager::getFolderFail()
{
    walkStepFailed(m_walkGeneration);
}

void CLXSearchManager::walkStepArrived(quint64 generation, const QVariantList& list)
{
    if (generation != m_walkGeneration)
        return;
    const auto row = list.isEmpty() ? nullptr : DriveResultList::rowAt(list.first());
    if (row) {
        m_pathAry.append(row);
        const QString parentID = row->parentID();
        const auto manager = m_baseManager.lock();
        if (!parentID.isEmpty() && parentID != QLatin1String("root") && parentID != QLatin1String("0") && manager) {
            manager->setSearchDelegete(m_walkReceiver);
            manager->getFolderInfo(parentID, row->parentIsFolder());
            return;
        }
    }
    if (auto target = delegate())
        target->searchChooseResultsComplete(m_pathAry);
}

void CLXSearchManager::walkStepFailed(quint64 generation)
{
    if (generation != m_walkGeneration)
        return;
    CLXLogManager::singleton().writeInfoLog(QStringLiteral("getFolderFail"));
}
