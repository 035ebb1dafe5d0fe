#pragma once
// Lines a controller benchmark program prints after its benchmarks ran (ratios of one run).

// Adds a printer that main() calls once the benchmarks of the run are done.
void addClosingSummary(void (*print)());
