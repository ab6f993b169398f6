#include "core/ProviderDescriptor.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

struct Registry {
    std::once_flag installed;
    std::atomic<bool> ready{false};
    std::vector<ProviderDescriptor> rows;  // never changed after install
    std::mutex mutex;                      // the factories
    std::map<QString, ProviderDescriptor::DriveFactory> drives;
    std::map<QString, ProviderDescriptor::ManagerFactory> managers;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

template <class Test>
const ProviderDescriptor* findRow(Test test)
{
    Registry& r = registry();
    if (!r.ready.load())
        return nullptr;
    for (const ProviderDescriptor& row : r.rows) {
        if (test(row))
            return &row;
    }
    return nullptr;
}

} // namespace

void ProviderRegistry::install(std::vector<ProviderDescriptor> rows)
{
    Registry& r = registry();
    std::call_once(r.installed, [&] {
        std::lock_guard lock(r.mutex);
        r.rows = std::move(rows);
        for (const ProviderDescriptor& row : r.rows) {
            if (row.makeDrive && row.linkedByAccountServer)
                r.drives[row.word] = row.makeDrive;
            if (row.makeManager && row.hubMakesManager)
                r.managers[row.word] = row.makeManager;
        }
        r.ready.store(true);
    });
}

bool ProviderRegistry::isInstalled()
{
    return registry().ready.load();
}

const std::vector<ProviderDescriptor>& ProviderRegistry::rows()
{
    static const std::vector<ProviderDescriptor> none;
    Registry& r = registry();
    return r.ready.load() ? r.rows : none;
}

const ProviderDescriptor* ProviderRegistry::find(const QString& word)
{
    if (word.isEmpty())
        return nullptr;
    return findRow([&](const ProviderDescriptor& row) { return row.word == word; });
}

const ProviderDescriptor* ProviderRegistry::findDriveType(const QString& word)
{
    const ProviderDescriptor* row = find(word);
    return row && row->isDriveType ? row : nullptr;
}

const ProviderDescriptor* ProviderRegistry::findCatalogueWord(const QString& word)
{
    if (word.isEmpty())
        return nullptr;
    return findRow([&](const ProviderDescriptor& row) { return row.catalogueName() == word; });
}

const ProviderDescriptor* ProviderRegistry::find(ProviderKind kind)
{
    if (kind == ProviderKind::None)
        return nullptr;
    return findRow([&](const ProviderDescriptor& row) { return row.kind == kind; });
}

QStringList ProviderRegistry::words(const std::function<bool(const ProviderDescriptor&)>& test)
{
    QStringList out;
    for (const ProviderDescriptor& row : rows()) {
        if (!test || test(row))
            out.append(row.word);
    }
    return out;
}

void ProviderRegistry::setDriveFactory(const QString& word, ProviderDescriptor::DriveFactory factory)
{
    const ProviderDescriptor* row = find(word);
    if (!row || !row->linkedByAccountServer)
        return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (factory)
        r.drives[word] = std::move(factory);
    else
        r.drives.erase(word);
}

ProviderDescriptor::DriveFactory ProviderRegistry::driveFactory(const QString& word)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.drives.find(word);
    return it == r.drives.end() ? nullptr : it->second;
}

void ProviderRegistry::setManagerFactory(const QString& word, ProviderDescriptor::ManagerFactory factory)
{
    const ProviderDescriptor* row = find(word);
    if (!row || !row->hubMakesManager)
        return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (factory)
        r.managers[word] = std::move(factory);
    else
        r.managers.erase(word);
}

ProviderDescriptor::ManagerFactory ProviderRegistry::managerFactory(const QString& word)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.managers.find(word);
    return it == r.managers.end() ? nullptr : it->second;
}
