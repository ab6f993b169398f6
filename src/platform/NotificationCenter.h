#pragma once
// Named broadcasts with a sender and a user-info map, delivered synchronously on
// the posting thread, like the system's default centre.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct Notification {
    QString name;
    // Who posted: an identity, compared by address only. May be null.
    const void* sender = nullptr;
    // An optional value posted as the notification's object.
    QVariant object;
    QVariantMap userInfo;
};

using NotificationBlock = std::function<void(const Notification&)>;

class NotificationCenter {
public:
    using Token = std::uint64_t;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification; a null sender observes every sender.
    Token addObserver(const QString& name, const void* sender, NotificationBlock block);
    Token addObserver(const QString& name, NotificationBlock block) { return addObserver(name, nullptr, std::move(block)); }
    // After this returns, the block is never called again (even mid-delivery).
    void removeObserver(Token token);

    void postNotification(const Notification& notification);
    void postNotification(const QString& name, const void* sender = nullptr, const QVariantMap& userInfo = {},
                          const QVariant& object = {});

private:
    struct Entry {
        Token token;
        QString name;
        const void* sender;
        std::shared_ptr<NotificationBlock> block;
        std::shared_ptr<std::atomic<bool>> alive;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    Token m_next = 1;
};

// Removes its observations when destroyed: the usual way for an object to observe.
class NotificationObservers {
public:
    NotificationObservers() = default;
    NotificationObservers(const NotificationObservers&) = delete;
    NotificationObservers& operator=(const NotificationObservers&) = delete;
    ~NotificationObservers() { removeAll(); }

    void add(const QString& name, NotificationBlock block, const void* sender = nullptr);
    void removeAll();

private:
    std::vector<NotificationCenter::Token> m_tokens;
};
