#pragma once
// The process-wide pool of player ports for live windows: 300 ports, numbers 10 to 309, so that
// they never meet the shared decode channels' ports 0 to 3.

#include <list>

constexpr int kDecodePortFirst = 10;
constexpr int kDecodePortCount = 300;

// The lowest free port, now marked in use; -1 when all are in use. Thread-safe.
int AllocDecodePort();
// Marks each listed port free (numbers outside 10..309 are ignored) and empties the list.
void ReleaseDecodePorts(std::list<int>& ports);
// How many ports are in use (for tests and diagnostics).
int DecodePortsInUse();
