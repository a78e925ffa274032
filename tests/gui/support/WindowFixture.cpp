#include "gui/support/WindowFixture.h"

#include <QProgressBar>
#include <QTest>
#include <utility>

#include "mainwindow/MainWindow.h"

namespace dorvane::test {

void settle(const QWidget& control) {
    const QWidget* window = control.window();
    const auto* busy = child<QProgressBar>(*window, "busyBar");
    if (!QTest::qWaitFor([busy] { return busy->isHidden(); }, 30000)) {
        qFatal("the window was still busy after 30 s");
    }
}

void WindowFixture::store(const std::map<std::string, SettingValue>& values) {
    for (const auto& [key, value] : values) settings.setObject(value, key);
}

void WindowFixture::start(std::vector<std::filesystem::path> sources,
                          DorvaneAppDelegate::WebAddresses addresses) {
    session =
        std::make_unique<DorvaneSession>(settings, nc, std::move(sources), std::move(addresses));
    session->start();
    settle();
}

}  // namespace dorvane::test
