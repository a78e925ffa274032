#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

// Named notifications delivered synchronously, on the posting thread, to every observer of the
// name whatever the sender. Observers are never removed; they must outlive the centre's use.
class NotificationCenter {
public:
    struct Notification {
        std::string name;
        const void* object = nullptr;  // the sender, or none
    };
    using Handler = std::function<void(const Notification&)>;

    // Runs `handler` for every later post of `name`, in the order observers were added.
    void addObserver(std::string name, Handler handler);

    // Runs every observer of `name` before returning.
    void postNotificationName(std::string_view name, const void* object = nullptr);

    // The one centre of the application.
    static NotificationCenter& defaultCenter();

private:
    struct Observer {
        std::string name;
        Handler handler;
    };
    std::vector<Observer> m_observers;
};

}  // namespace dorvane
