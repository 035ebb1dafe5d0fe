#pragma once
// The program's default skin for the alarm pages' on-screen tests: its style sheet with its
// colours loaded, as the program applies them.

#include <QFile>
#include <QString>

#include "client/foundation/Skin.h"

namespace alarmskin {

// The default skin's style sheet from the source tree (SENDRAL_TEST_SOURCE_DIR), its variables
// replaced; loads the skin's colours as the program does. Empty when the sheet cannot be read.
inline QString defaultSkinSheet() {
    const QString folder = QStringLiteral(SENDRAL_TEST_SOURCE_DIR "/resources/skin/Rovana");
    loadSkinColors(folder + QStringLiteral("/skin.xml"));
    QFile file(folder + QStringLiteral("/style.ss"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QString sheet = QString::fromUtf8(file.readAll());
    applySkinVariables(sheet);
    return sheet;
}

}  // namespace alarmskin
