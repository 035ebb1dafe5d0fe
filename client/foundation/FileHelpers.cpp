// Escapes the characters a file name cannot hold, and appends timed lines to ErrorLog.txt.

#include "client/foundation/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "client/foundation/AppFolders.h"
#include "client/foundation/InitLanguage.h"

namespace {

// Digits of a positive number.
constexpr int digitsOf(int n) {
    return n < 10 ? 1 : 1 + digitsOf(n / 10);
}
static_assert(kFreeNameAddedBytes == digitsOf(kMaxNumberedNames) + 2, "\"(\", the number, \")\"");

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

QString moveToFreeName(const QString& from, const QString& to) {
    if (!QFileInfo::exists(from)) {
        return QString();
    }
    const QFileInfo target(to);
    const QString base = target.path() + QLatin1Char('/') + target.completeBaseName();
    const QString suffix =
        target.suffix().isEmpty() ? QString() : QLatin1Char('.') + target.suffix();
    // QFile::rename never replaces an existing file, so a name taken meanwhile is skipped too.
    for (int n = 0; n <= kMaxNumberedNames; ++n) {
        const QString name = n == 0 ? to : QStringLiteral("%1(%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(name) && QFile::rename(from, name)) {
            return name;
        }
        if (!QFileInfo::exists(from)) {
            return QString();
        }
    }
    return QString();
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

namespace {

// errno of making a new file in an existing folder (0: it can be made). An unnamed file that
// vanishes with its descriptor; where the file system has none, the folder's permissions.
int newFileRefusal(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    const int code = errno;
    if (code != EOPNOTSUPP && code != EISDIR && code != EINVAL) {
        return code;
    }
    return ::access(folder.constData(), W_OK | X_OK) == 0 ? 0 : errno;
}

}  // namespace

QString folderRefusal(const QString& folder) {
    if (folder.isEmpty()) {
        return QString::fromLocal8Bit(std::strerror(ENOENT));
    }
    QString existing = QFileInfo(folder).absoluteFilePath();
    QString missing;
    while (!QFileInfo::exists(existing)) {
        missing = existing;
        existing = QFileInfo(existing).path();
    }
    int code = 0;
    if (!QFileInfo(existing).isDir()) {
        code = ENOTDIR;
    } else if (missing.isEmpty()) {
        code = newFileRefusal(QFile::encodeName(existing));
    } else {
        // The first folder that is missing: why it cannot be made (removed again if it can).
        const QByteArray name = QFile::encodeName(missing);
        if (::mkdir(name.constData(), 0700) == 0) {
            ::rmdir(name.constData());
        } else {
            code = errno;
        }
    }
    return code == 0 ? QString() : QString::fromLocal8Bit(std::strerror(code));
}

QString withFolderRefusal(const QString& failure, const QString& folder) {
    const QString cause = folderRefusal(folder);
    return cause.isEmpty()
               ? failure
               : QStringLiteral("%1 %2: %3").arg(failure, QDir::toNativeSeparators(folder), cause);
}
