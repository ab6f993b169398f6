#include "CloudAPI/account/LinkedDriveRegistry.h"

#include "CloudAPI/BaseDrive.h"

LinkedDriveRegistry& LinkedDriveRegistry::shared()
{
    static LinkedDriveRegistry registry;
    return registry;
}

const QStringList& LinkedDriveRegistry::serviceWords()
{
    static const QStringList words{"onedrive", "dropbox", "box", "google", "googlephoto", "pcloud"};
    return words;
}

bool LinkedDriveRegistry::isLinkedService(const QString& serviceWord)
{
    return serviceWords().contains(serviceWord);
}

void LinkedDriveRegistry::registerFactory(const QString& serviceWord, Factory factory)
{
    if (!isLinkedService(serviceWord) || !factory)
        return;
    std::lock_guard lock(m_mutex);
    m_factories[serviceWord] = std::move(factory);
}

void LinkedDriveRegistry::unregisterFactory(const QString& serviceWord)
{
    std::lock_guard lock(m_mutex);
    m_factories.erase(serviceWord);
}

bool LinkedDriveRegistry::hasFactory(const QString& serviceWord) const
{
    std::lock_guard lock(m_mutex);
    return m_factories.count(serviceWord) > 0;
}

std::shared_ptr<BaseDrive> LinkedDriveRegistry::makeDrive(const QString& serviceWord) const
{
    Factory factory;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_factories.find(serviceWord);
        if (it == m_factories.end())
            return nullptr;
        factory = it->second;
    }
    return factory();
}
