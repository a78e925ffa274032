#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dorvane::test {

// A free TCP port on 127.0.0.1.
int freePort();

// Starts `argv` (argv[0] an absolute path) with its output going to `log`, and waits until it
// accepts connections on 127.0.0.1:`port`; its process id. The process ends with the test
// program even when that one crashes. Throws, with the log, when it does not start.
pid_t startServerProcess(const std::vector<std::string>& argv, const std::filesystem::path& log,
                         int port, const std::string& what);

// A request that changes a test server's content (MKCALENDAR, PUT, DELETE, ...): the methods
// Dorvane never sends, with libcurl directly.
struct SeedRequest {
    std::string method, url, body, contentType;
    std::string user, password;  // none when empty
    std::string caFile;          // for https, else empty
};
// Its status; throws unless the server answered 2xx.
long sendSeedRequest(const SeedRequest& request);

// Ends the process `pid` (SIGTERM) and waits for it; nothing for 0.
void stopServerProcess(pid_t& pid);

}  // namespace dorvane::test
