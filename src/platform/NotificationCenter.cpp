#include "platform/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const void* sender, NotificationBlock block)
{
    std::lock_guard lock(m_mutex);
    const Token token = m_next++;
    m_entries.push_back({token, name, sender, std::make_shared<NotificationBlock>(std::move(block)),
                         std::make_shared<std::atomic<bool>>(true)});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [token](const Entry& e) { return e.token == token; });
    if (it == m_entries.end())
        return;
    it->alive->store(false);
    m_entries.erase(it);
}

void NotificationCenter::postNotification(const Notification& notification)
{
    std::vector<Entry> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& e : m_entries) {
            if (!e.name.isEmpty() && e.name != notification.name)
                continue;
            if (e.sender && e.sender != notification.sender)
                continue;
            targets.push_back(e);
        }
    }
    // Delivered outside the lock so observers may post or remove observers.
    for (const auto& e : targets) {
        if (e.alive->load() && *e.block)
            (*e.block)(notification);
    }
}

void NotificationCenter::postNotification(const QString& name, const void* sender, const QVariantMap& userInfo,
                                          const QVariant& object)
{
    postNotification(Notification{name, sender, object, userInfo});
}

void NotificationObservers::add(const QString& name, NotificationBlock block, const void* sender)
{
    m_tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, sender, std::move(block)));
}

void NotificationObservers::removeAll()
{
    for (auto token : m_tokens)
        NotificationCenter::defaultCenter().removeObserver(token);
    m_tokens.clear();
}
