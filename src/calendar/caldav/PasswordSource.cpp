#include "calendar/caldav/PasswordSource.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "calendar/caldav/SyncFailure.h"

extern char** environ;

namespace dorvane::caldav {

namespace {

// A command may wait for a passphrase typed into a prompt of its own.
constexpr auto commandTimeout = std::chrono::seconds(120);
constexpr std::size_t maximumOutput = 64 * 1024;

[[noreturn]] void fail(const std::string& message) {
    throw SyncFailure(FailureKind::Password, message);
}

const SecretSchema* passwordSchema() {
    static const SecretSchema schema = {
        "org.dorvane.CalDavAccount",
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

std::string errorText(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

// The words of a netrc file as curl reads them: separated by white space; a word that starts
// with a double quote runs to the closing one and may hold spaces, with \" \\ \n \r \t
// escaped by a backslash.
std::vector<std::string> netrcTokens(const std::string& content) {
    std::vector<std::string> words;
    std::size_t at = 0;
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (at < content.size()) {
        while (at < content.size() && isSpace(content[at])) ++at;
        if (at >= content.size()) break;
        std::string word;
        if (content[at] == '"') {
            for (++at; at < content.size() && content[at] != '"'; ++at) {
                char c = content[at];
                if (c == '\\' && at + 1 < content.size()) {
                    c = content[++at];
                    if (c == 'n')
                        c = '\n';
                    else if (c == 'r')
                        c = '\r';
                    else if (c == 't')
                        c = '\t';
                }
                word += c;
            }
            ++at;  // the closing quote
        } else {
            while (at < content.size() && !isSpace(content[at])) word += content[at++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

void wipe(std::string& secret) {
    volatile char* data = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) data[i] = '\0';
    secret.clear();
}

std::string passwordFor(const Account& account) {
    switch (account.passwordSource) {
        case PasswordSourceKind::Command:
            return passwordFromCommand(account.passwordCommand);
        case PasswordSourceKind::Netrc: {
            std::string problem;
            const auto address = accountAddress(account, problem);
            if (!address) fail(problem);
            return passwordFromNetrc(account.netrcFile, address->host, account.user);
        }
        case PasswordSourceKind::SecretService:
            return passwordFromSecretService(account.name);
        case PasswordSourceKind::None:
            return {};
    }
    fail("no password source");
}

std::string passwordFromCommand(const std::string& command) {
    if (command.empty()) fail("the password command is empty");
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        fail("cannot run the password command: " + std::string(std::strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (spawned != 0) {
        ::close(output[0]);
        fail("cannot run the password command: " + std::string(std::strerror(spawned)));
    }

    std::string text;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + commandTimeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd waiting{output[0], POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[4096];
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        if (text.size() < maximumOutput) text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(output[0]);
    if (timedOut) ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::string password = text.substr(0, text.find('\n'));
    wipe(text);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (timedOut) fail("the password command gave no answer within 120 seconds");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        wipe(password);
        fail("the password command failed (exit status " +
             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
             ")");
    }
    if (password.empty()) fail("the password command printed no password");
    return password;
}

std::string passwordFromNetrc(const std::string& file, const std::string& host,
                              const std::string& user) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot read the netrc file " + file + ": " + std::strerror(errno));
    struct stat info {};
    ::fstat(fd, &info);
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        fail("the netrc file " + file + " is not a regular file");
    }
    if ((info.st_mode & 077) != 0) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        fail("the netrc file " + file + " has mode " + mode +
             ": others may read it, so it is not used; make it private with: chmod 600 " + file);
    }
    if (info.st_uid != ::getuid()) {
        ::close(fd);
        fail("the netrc file " + file + " belongs to another user, so it is not used");
    }
    std::string content;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<std::size_t>(count));
    ::close(fd);

    std::vector<std::string> words = netrcTokens(content);
    wipe(content);
    // Entries: "machine HOST" or "default", followed by login/password/account pairs;
    // "macdef NAME" starts a macro that runs to an empty line (not kept by this reading).
    std::string found;
    bool matched = false;
    for (std::size_t i = 0; i < words.size() && !matched; ++i) {
        const bool isMachine =
            words[i] == "machine" && i + 1 < words.size() && words[i + 1] == host;
        const bool isDefault = words[i] == "default";
        if (!isMachine && !isDefault) continue;
        std::string login, password;
        std::size_t j = i + (isMachine ? 2 : 1);
        for (; j + 1 < words.size() && words[j] != "machine" && words[j] != "default"; j += 2) {
            if (words[j] == "login") login = words[j + 1];
            if (words[j] == "password") password = words[j + 1];
        }
        if ((login.empty() || login == user) && !password.empty()) {
            found = password;
            matched = true;
        }
        wipe(password);
    }
    for (std::string& word : words) wipe(word);
    if (!matched) fail("the netrc file " + file + " has no password for " + user + " on " + host);
    return found;
}

std::string passwordFromSecretService(const std::string& accountName) {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(passwordSchema(), nullptr, &error, "account",
                                                accountName.c_str(), nullptr);
    if (error) fail("the secret service cannot be reached: " + errorText(error));
    if (!secret) fail("the secret service holds no password for the account " + accountName);
    std::string password(secret);
    secret_password_free(secret);
    return password;
}

std::string storeInSecretService(const std::string& accountName, const std::string& password) {
    GError* error = nullptr;
    const std::string label = "Dorvane CalDAV account " + accountName;
    secret_password_store_sync(passwordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                               password.c_str(), nullptr, &error, "account", accountName.c_str(),
                               nullptr);
    if (error) return "the secret service cannot store the password: " + errorText(error);
    return {};
}

void clearFromSecretService(const std::string& accountName) {
    GError* error = nullptr;
    secret_password_clear_sync(passwordSchema(), nullptr, &error, "account", accountName.c_str(),
                               nullptr);
    if (error) g_error_free(error);
}

}  // namespace dorvane::caldav
