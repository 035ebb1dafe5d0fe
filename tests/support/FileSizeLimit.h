#pragma once
// A full disk for a test: the process's file-size limit, with the signal that would end it ignored.

#include <signal.h>
#include <sys/resource.h>

namespace sendral::test {

// While it lives, no file of the process can grow past `bytes`: a write past the limit fails with
// EFBIG (SIGXFSZ is ignored), as writes fail on a disk that has filled. The limit and the
// signal's handling in force before are put back on destruction. One at a time in a process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_valid = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &m_signalBefore);
        struct rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_valid = m_valid && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        ::sigaction(SIGXFSZ, &m_signalBefore, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Valid() const { return m_valid; }

private:
    struct rlimit m_before {};
    struct sigaction m_signalBefore {};
    bool m_valid = false;
};

}  // namespace sendral::test
