#pragma once
// The controller's trace file: timed lines appended to "ClientLog.txt".

#include <QString>

// Appends one timed trace line to "ClientLog.txt" in the application folder.
void writeClientLog(const QString& text);
