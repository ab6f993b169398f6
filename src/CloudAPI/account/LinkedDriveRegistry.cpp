/*
 * A thin layer over the provider table: the registry holds no state of its own and reads and
 * writes its drive factories in ProviderRegistry.
 */
#include "CloudAPI/account/LinkedDriveRegistry.h"

#include "CloudAPI/BaseDrive.h"
#include "core/ProviderDescriptor.h"

LinkedDriveRegistry& LinkedDriveRegistry::shared()
{
    // A function-local static, so it is built once, on first use.
    static LinkedDriveRegistry registry;
    return registry;
}

QStringList LinkedDriveRegistry::serviceWords()
{
    return ProviderRegistry::words([](const ProviderDescriptor& row) { return row.linkedByAccountServer; });
}

bool LinkedDriveRegistry::isLinkedService(const QString& serviceWord)
{
    const ProviderDescriptor* row = ProviderRegistry::find(serviceWord);
    return row && row->linkedByAccountServer;
}

void LinkedDriveRegistry::registerFactory(const QString& serviceWord, Factory factory)
{
    // A null factory is ignored here; removing a factory takes unregisterFactory.
    if (factory)
        ProviderRegistry::setDriveFactory(serviceWord, std::move(factory));
}

void LinkedDriveRegistry::unregisterFactory(const QString& serviceWord)
{
    ProviderRegistry::setDriveFactory(serviceWord, nullptr);
}

bool LinkedDriveRegistry::hasFactory(const QString& serviceWord) const
{
    return bool(ProviderRegistry::driveFactory(serviceWord));
}

std::shared_ptr<BaseDrive> LinkedDriveRegistry::makeDrive(const QString& serviceWord) const
{
    const Factory factory = ProviderRegistry::driveFactory(serviceWord);
    // Null when the word has no factory; otherwise a new drive on each call.
    return factory ? factory() : nullptr;
}
