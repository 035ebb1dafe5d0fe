// Reads CPU time from getrusage and from the scheduler's per-thread counts in /proc.

#include "bench/support/CpuTime.h"

#include <dirent.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace {

std::string TaskFolder(int pid) {
    return "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/task";
}

// The first field of a thread's schedstat: its time on a CPU in ns.
double SchedstatSeconds(const std::string& taskPath) {
    std::ifstream in(taskPath + "/schedstat");
    unsigned long long ns = 0;
    return in >> ns ? ns / 1e9 : 0;
}

}  // namespace

double RusageCpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuSeconds(int pid, const std::vector<int>& tids) {
    double total = 0;
    for (int tid : tids) {
        total += SchedstatSeconds(TaskFolder(pid) + "/" + std::to_string(tid));
    }
    return total;
}

double ProcessThreadsCpuSeconds(int pid) {
    const std::string tasks = TaskFolder(pid);
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
        return 0;
    }
    double total = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            total += SchedstatSeconds(tasks + "/" + entry->d_name);
        }
    }
    closedir(dir);
    return total;
}
