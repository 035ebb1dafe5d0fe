// The controller's trace file: timed lines appended to "ClientLog.txt".

#include "client/controller/ClientLog.h"

#include <QFile>
#include <QTime>

#include "client/foundation/InitLanguage.h"

// Opens the file, appends one line ending in CRLF and closes it again on every call; if the file
// cannot be opened, the text is dropped silently.
void writeClientLog(const QString& text) {
    QFile file(CInitLanguage::instance()->appPath() + QStringLiteral("/ClientLog.txt"));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        return;
    }
    file.write((QTime::currentTime().toString(QStringLiteral("hh_mm_ss : ")) + text +
                QStringLiteral("\r\n"))
                   .toLocal8Bit());
}
