#pragma once
// Heap accounting for benchmarks: a program that links HeapWatch.cpp counts every allocation of
// the C heap (malloc and its kin, which operator new and the data of Qt's texts and containers
// go through) and, apart, those made through operator new; a HeapWatch reports the most a
// measured step allocated above what was held when it started.

class HeapWatch {
public:
    HeapWatch();
    // Peak bytes of the C heap above the start, in MiB.
    double PeakMiB() const;
    // Bytes of the C heap held now above the start, in MiB.
    double HeldMiB() const;
    // Peak bytes allocated through operator new alone above the start, in MiB: what the
    // benchmarks counted before the C heap was (it leaves out texts' and containers' data).
    double NewPeakMiB() const;

private:
    long long m_base;
    long long m_newBase;
};
