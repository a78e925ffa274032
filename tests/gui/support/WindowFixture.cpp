#include "gui/support/WindowFixture.h"

#include <utility>

#include "mainwindow/MainWindow.h"

namespace dorvane::test {

void WindowFixture::store(const std::map<std::string, SettingValue>& values) {
    for (const auto& [key, value] : values) settings.setObject(value, key);
}

void WindowFixture::start(std::vector<std::filesystem::path> sources,
                          DorvaneAppDelegate::WebAddresses addresses) {
    session =
        std::make_unique<DorvaneSession>(settings, nc, std::move(sources), std::move(addresses));
    session->start();
}

}  // namespace dorvane::test
