#pragma once
// Heap accounting for benchmarks: a program that links HeapWatch.cpp counts every allocation
// made through operator new, and a HeapWatch reports the most a measured step allocated above
// what was held when it started.

class HeapWatch {
public:
    HeapWatch();
    // Peak bytes above the start, in MiB.
    double PeakMiB() const;
    // Bytes held now above the start, in MiB.
    double HeldMiB() const;

private:
    long long m_base;
};
