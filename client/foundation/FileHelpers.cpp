// Escapes the characters a file name cannot hold, and appends timed lines to ErrorLog.txt.

#include "client/foundation/FileHelpers.h"

#include <QFile>

#include <ctime>

#include "client/foundation/AppFolders.h"
#include "client/foundation/InitLanguage.h"

namespace {

// Characters that cannot stand in a file name, in the order they are replaced.
constexpr char kUnsafe[] = {'\\', '/', ':', '*', '?', '<', '>', '!', '"'};

}  // namespace

void escapeFileName(const QString& name, QByteArray& out) {
    QString escaped = name;
    for (char unsafe : kUnsafe) {
        escaped.replace(QLatin1Char(unsafe), QStringLiteral("%%1").arg(static_cast<int>(unsafe)));
    }
    out = escaped.toUtf8();
}

void writeErrorLog(const char* message) {
    if (message == nullptr) {
        return;
    }
    QString folder = CInitLanguage::instance()->appPath();
    if (folder.isEmpty()) {
        folder = applicationFolder();
    }
    QFile log(folder + QStringLiteral("/ErrorLog.txt"));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    log.write(message);
    log.write(QStringLiteral(" : hour = %1, minute = %2, second = %3\n")
                  .arg(local.tm_hour)
                  .arg(local.tm_min)
                  .arg(local.tm_sec)
                  .toLatin1());
}
