// The process's time zone set for the life of an object, and given back when it goes.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <string>

namespace sendral::test {

// Sets TZ (a POSIX rule such as "CST-8" needs no zone files) and tells the C library. The C
// library's zone is the whole process's and is read without a lock by every thread's time
// conversion: make the object before the test starts a thread, and let it go after the last
// one has ended (in a fixture, a member declared before whatever runs threads).
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) {
        const char* old = getenv("TZ");
        m_hadOld = old != nullptr;
        m_old = old ? old : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneScope() {
        if (m_hadOld) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    bool m_hadOld = false;
    std::string m_old;
};

}  // namespace sendral::test
