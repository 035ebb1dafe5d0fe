// Loading the map's correction file once and correcting positions through it.

#include "client/map/fix/CoordinateFix.h"

#include <QFile>
#include <QtGlobal>

#include <future>

#include "client/foundation/InitLanguage.h"

CoordinatePair CCoordinateFix::correct(double latitude, double longitude) {
    std::call_once(m_loadOnce, [this] { load(); });
    return m_grid.correct(latitude, longitude);
}

void CCoordinateFix::load() {
    m_loaded.store(true);
    switch (m_grid.load(QFile::encodeName(m_path).toStdString())) {
        case CoordinateFixLoad::Loaded:
            break;
        case CoordinateFixLoad::NotOpened:
            qWarning("map: %s does not open; positions are drawn uncorrected", qPrintable(m_path));
            break;
        case CoordinateFixLoad::TooFewNumbers:
            qWarning("map: %s holds fewer than %d numbers; positions are drawn uncorrected",
                     qPrintable(m_path), CCoordinateFixGrid::kNumbers);
            break;
    }
}

namespace {

CCoordinateFix& processFix() {
    static CCoordinateFix fix(CInitLanguage::instance()->resourcePath() + "/" +
                              QLatin1String(kCoordinateFixFile));
    return fix;
}

}  // namespace

CoordinatePair Correct(double latitude, double longitude) {
    return processFix().correct(latitude, longitude);
}

void PreloadCorrection() {
    CCoordinateFix& fix = processFix();
    // Made after the grid, so it goes first at the process's end: it waits for the read.
    static const std::future<void> read =
        std::async(std::launch::async, [&fix] { fix.correct(0, 0); });
}
