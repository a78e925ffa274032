#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/cli/AccountCommands.h"
#include "app/cli/CommandLine.h"
#include "caldav/RadicaleServer.h"

namespace dorvane::cli {
namespace {

namespace fs = std::filesystem;
using test::RadicaleServer;
using test::sharedRadicale;
using ::testing::HasSubstr;

// The account commands as a script calls them, each test with its own settings and cache
// folders.
class AccountCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        test::writeFile(folder / "password", RadicaleServer::password);
        static bool seeded = false;
        if (!std::exchange(seeded, true)) {
            sharedRadicale().makeCalendar("/ada/commands/", "Commands");
            sharedRadicale().put("/ada/commands/x.ics",
                                 test::eventObject("x", "Retro", "20270401T090000Z"));
        }
    }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

    AddAccountRequest request(const std::string& name, const std::string& passwordFile) {
        AddAccountRequest result;
        result.name = name;
        result.url = sharedRadicale().root();
        result.user = RadicaleServer::user;
        result.passwordCommand = "cat '" + (folder / passwordFile).string() + "'";
        return result;
    }

    fs::path accounts() const { return folder / "config" / "accounts.json"; }

    test::TemporaryFolder folder;
    std::ostringstream out, err;
};

TEST_F(AccountCommands, AddListSyncRemove) {
    ASSERT_EQ(addAccount(request("home", "password"), accounts(), out, err), kSuccess) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("added the account home"));

    std::ostringstream listed;
    EXPECT_EQ(listAccounts(accounts(), listed, err), kSuccess);
    EXPECT_THAT(listed.str(), HasSubstr("home\t" + sharedRadicale().root() +
                                        "\tada\tpassword "
                                        "command\tnever synced\n"));

    std::ostringstream synced;
    EXPECT_EQ(syncAccounts(std::nullopt, accounts(), synced, err), kSuccess) << err.str();
    EXPECT_THAT(synced.str(), HasSubstr("home: "));
    EXPECT_TRUE(fs::exists(folder / "cache" / "dorvane" / "caldav" / "home"));

    std::ostringstream removed;
    EXPECT_EQ(removeAccount("home", accounts(), removed, err), kSuccess);
    EXPECT_FALSE(fs::exists(folder / "cache" / "dorvane" / "caldav" / "home"));
    std::ostringstream empty;
    EXPECT_EQ(listAccounts(accounts(), empty, err), kSuccess);
    EXPECT_EQ(empty.str(), "");
}

TEST_F(AccountCommands, AnAccountThatFailsItsCheckIsNotSaved) {
    test::writeFile(folder / "wrong", "not the password");
    EXPECT_EQ(addAccount(request("bad", "wrong"), accounts(), out, err), kSourceFailed);
    EXPECT_THAT(err.str(), HasSubstr("cannot add the account bad"));
    EXPECT_THAT(err.str(), HasSubstr("401"));
    EXPECT_THAT(err.str(), ::testing::Not(HasSubstr("not the password")));
    EXPECT_FALSE(fs::exists(accounts()));
}

TEST_F(AccountCommands, BadInputIsNamedAndNothingIsSaved) {
    struct Case {
        std::string name, url;
        std::string expected;
    };
    const Case cases[] = {
        {"work/../../escape", sharedRadicale().root(), "may hold only letters"},
        {"plain", "http://cal.example/dav/", "not encrypted"},
        {"odd", "gopher://cal.example/", "cannot be used"},
    };
    for (const Case& item : cases) {
        std::ostringstream problems;
        AddAccountRequest bad = request(item.name, "password");
        bad.url = item.url;
        EXPECT_EQ(addAccount(bad, accounts(), out, problems), kUsageError) << item.name;
        EXPECT_THAT(problems.str(), HasSubstr(item.expected));
    }
    EXPECT_FALSE(fs::exists(accounts()));
    std::ostringstream problems;
    EXPECT_EQ(syncAccounts("nobody", accounts(), out, problems), kUsageError);
    EXPECT_THAT(problems.str(), HasSubstr("nobody"));
}

}  // namespace
}  // namespace dorvane::cli
