#pragma once
// CPU time counters the benchmarks compare: a process's own and its children's, and single
// threads' from the scheduler's counts.

#include <vector>

// User plus system CPU time (s) that getrusage gives for `who` (RUSAGE_SELF, RUSAGE_CHILDREN).
double RusageCpuSeconds(int who);

// CPU time (s) of threads of process pid (0: this process), from the scheduler's counts; a
// thread that has ended counts nothing.
double ThreadCpuSeconds(int pid, const std::vector<int>& tids);

// CPU time (s) of every thread of a running process, from the scheduler's counts.
double ProcessThreadsCpuSeconds(int pid);
