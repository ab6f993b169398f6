#pragma once
// Helpers of the task socket tests: timers the test fires by hand, and a recorder of
// the socket's notifications.

#include "CloudAPI/account/WebSocketUtility.h"
#include "platform/NotificationCenter.h"
#include "support/TestWait.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tasktest {

class ManualTimers : public WebSocketTimerSource {
public:
    struct Repeating {
        std::chrono::milliseconds interval{0};
        std::function<void()> block;
        bool valid = true;
    };

    void singleShot(std::chrono::milliseconds delay, std::function<void()> block) override
    {
        scheduled.push_back(delay);
        pending.push_back(std::move(block));
    }

    std::unique_ptr<RepeatingTimer> repeating(std::chrono::milliseconds interval, std::function<void()> block) override
    {
        auto state = std::make_shared<Repeating>();
        state->interval = interval;
        state->block = std::move(block);
        timers.push_back(state);
        return std::make_unique<Handle>(state);
    }

    // Runs the oldest pending single shot; false when none is pending.
    bool fireNext()
    {
        if (pending.empty())
            return false;
        auto block = std::move(pending.front());
        pending.pop_front();
        block();
        return true;
    }

    // One period of every live repeating timer.
    void tick()
    {
        for (const auto& timer : std::vector<std::shared_ptr<Repeating>>(timers)) {
            if (timer->valid)
                timer->block();
        }
    }

    // Fires the reopens as their pauses pass on a clock of the test's own, which starts
    // at the first pause scheduled from here on: each new pause moves it on, and the
    // reopen is fired unless the clock has passed `span`. Stops early once `cap`
    // pauses were scheduled (a client that never waits). False when no reopen was
    // scheduled within the wait's bound.
    bool fireReopensWithin(std::chrono::milliseconds span, size_t cap = 20)
    {
        const size_t start = scheduled.size();
        std::chrono::milliseconds clock{0};
        for (size_t seen = start;;) {
            if (!waitUntil([&] { return scheduled.size() > seen; }))
                return false;
            seen = scheduled.size();
            clock += scheduled.back();  // an earlier pause still pending was cancelled
            if (clock > span || seen - start > cap)
                return true;
            while (fireNext()) {
            }
        }
    }

    int liveRepeating() const
    {
        int count = 0;
        for (const auto& timer : timers)
            count += timer->valid ? 1 : 0;
        return count;
    }

    std::vector<std::chrono::milliseconds> scheduled;
    std::deque<std::function<void()>> pending;
    std::vector<std::shared_ptr<Repeating>> timers;

private:
    class Handle : public RepeatingTimer {
    public:
        explicit Handle(std::shared_ptr<Repeating> state) : m_state(std::move(state)) {}
        ~Handle() override { m_state->valid = false; }
        void invalidate() override { m_state->valid = false; }
        bool isValid() const override { return m_state->valid; }

    private:
        std::shared_ptr<Repeating> m_state;
    };
};

// Counts the three notifications of the socket and keeps the received texts.
class SocketNotes {
public:
    SocketNotes()
    {
        m_observers.add(WebSocketUtility::WebSocketDidOpenNote, [this](const Notification&) { ++opened; });
        m_observers.add(WebSocketUtility::WebSocketDidCloseNote, [this](const Notification&) { ++closed; });
        m_observers.add(WebSocketUtility::WebSocketDidReceiveMessageNote,
                        [this](const Notification& note) { messages.push_back(note.object.toString()); });
    }

    int opened = 0;
    int closed = 0;
    std::vector<QString> messages;

private:
    NotificationObservers m_observers;
};

} // namespace tasktest
