#include <gtest/gtest.h>

#include "platform/NotificationCenter.h"
#include "platform/SettingsKeys.h"

namespace dorvane {
namespace {

TEST(NotificationCenterTest, DeliversSynchronouslyToEveryObserverWhateverTheSender) {
    NotificationCenter center;
    std::vector<std::string> log;
    int sender = 0;
    center.addObserver(notifications::PreferencePaneClosed,
                       [&](const auto& n) { log.push_back("a:" + n.name); });
    center.addObserver(notifications::CalendarTableClicked,
                       [&](const auto& n) { log.push_back("b:" + n.name); });
    center.addObserver(notifications::PreferencePaneClosed, [&](const auto& n) {
        log.push_back(n.object == &sender ? "c:sender" : "c:none");
    });

    center.postNotificationName(notifications::PreferencePaneClosed, &sender);
    log.push_back("after");
    center.postNotificationName(notifications::ProcessEvents);
    center.postNotificationName(notifications::CalendarTableClicked);

    EXPECT_EQ(log, (std::vector<std::string>{"a:PreferencePaneClosed", "c:sender", "after",
                                             "b:CalendarTableClicked"}));
}

TEST(NotificationCenterTest, AnObserverMayPostAndAddObserversWhileRunning) {
    NotificationCenter center;
    std::vector<std::string> log;
    center.addObserver("First", [&](const auto&) {
        log.push_back("first");
        center.addObserver("First", [&](const auto&) { log.push_back("late"); });
        center.postNotificationName("Second");
        log.push_back("first done");
    });
    center.addObserver("Second", [&](const auto&) { log.push_back("second"); });
    center.postNotificationName("First");
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first done"}));
    log.clear();
    center.postNotificationName("First");
    EXPECT_EQ(log.back(), "late");
}

}  // namespace
}  // namespace dorvane
