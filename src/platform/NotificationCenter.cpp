#include "platform/NotificationCenter.h"

namespace dorvane {

void NotificationCenter::addObserver(std::string name, Handler handler) {
    m_observers.push_back({std::move(name), std::move(handler)});
}

void NotificationCenter::postNotificationName(std::string_view name, const void* object) {
    const Notification notification{std::string(name), object};
    // An observer may add observers while it runs; walk by index over the ones present now.
    const std::size_t count = m_observers.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (m_observers[i].name == name) {
            Handler handler = m_observers[i].handler;
            handler(notification);
        }
    }
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

}  // namespace dorvane
