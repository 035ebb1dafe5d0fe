// What the process writes to its standard error, kept in a file while the capture lives (Qt
// reports the X errors of its own connection there).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/TempFolder.h"

namespace sendral::test {

class StderrCapture {
public:
    explicit StderrCapture(const std::string& path) : m_path(path) {
        std::fflush(stderr);
        m_saved = dup(2);
        FILE* file = std::fopen(path.c_str(), "w");
        if (file) {
            dup2(fileno(file), 2);
            std::fclose(file);
        }
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Gives standard error back (once) and returns what was written to it meanwhile.
    std::string restore() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
        }
        return ReadFile(m_path);
    }

private:
    std::string m_path;
    int m_saved = -1;
};

}  // namespace sendral::test
