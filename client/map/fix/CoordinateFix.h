#pragma once
// The map's coordinate correction: the process-wide grid that every position passes through
// before the map draws it, loaded once from the shipped resource "CoordinateFixResource.txt".

#include <QString>

#include <atomic>
#include <mutex>

#include "client/services/map/CoordinateFixGrid.h"

// The correction file's name in the resource folder.
inline constexpr const char kCoordinateFixFile[] = "CoordinateFixResource.txt";

// One correction with its file: the first correct() loads the file; a file that does not open
// or is short corrects nothing, and says so once in the log. Meant for the GUI thread, but a
// first call from another thread waits for the one load instead of reading half-filled tables.
class CCoordinateFix {
public:
    explicit CCoordinateFix(const QString& path) : m_path(path) {}

    CoordinatePair correct(double latitude, double longitude);
    // Whether the first correct() has loaded (or tried to load) the file.
    bool loaded() const { return m_loaded; }

private:
    void load();

    const QString m_path;
    std::once_flag m_loadOnce;
    std::atomic<bool> m_loaded{false};
    CCoordinateFixGrid m_grid;
};

// The corrected position of a satellite fix (signed degrees), through the process-wide grid of
// CInitLanguage::resourcePath() + "/CoordinateFixResource.txt", read by the first call; later
// calls use the tables as read (a replaced file takes effect at the next start). GUI thread only
// (but for the read PreloadCorrection starts).
CoordinatePair Correct(double latitude, double longitude);
// Starts reading that grid on a thread of its own, once, so that the first Correct() on the GUI
// thread finds it read (or waits only for what is left of the read).
void PreloadCorrection();
