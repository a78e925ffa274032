#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace dorvane::test {

// While it lives, every write that would make a file larger than `bytes` fails with EFBIG, as
// on a full disk: the process's file size limit is lowered, and SIGXFSZ ignored so that the
// write reports the error instead of ending the process. Pipes and terminals are not limited.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_oldHandler(::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    sighandler_t m_oldHandler;
    rlimit m_old{};
};

}  // namespace dorvane::test
