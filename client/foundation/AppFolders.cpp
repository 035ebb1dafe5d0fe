// Finds the resource folder and makes the per-user application folder, private to its user.

#include "client/foundation/AppFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#ifndef SENDRAL_SOURCE_RESOURCES
#define SENDRAL_SOURCE_RESOURCES ""
#endif

// Resolves the two folders the client works with and brings the paths to one form.
// applicationFolder() takes the environment's folder or a default under the user's configuration,
// then normalizes it, creates it if missing and tightens its permissions, in that order.
// resourceFolder() only picks a path, from the environment, beside the program or from the source
// tree, and creates nothing.
QString normalizedFolder(const QString& path) {
    QString folder = path;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Stopping at one character keeps the root: "/data//" becomes "/data", while "/" stays.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    return folder;
}

bool makePrivateFolder(const QString& path) {
    const QString folder = normalizedFolder(path);
    if (folder.isEmpty()) {
        return false;
    }
    const QFileInfo info(folder);
    if (info.isDir()) {
        return true;
    }
    // Parents get ordinary permissions; only the last folder is made with 0700 below.
    QDir().mkpath(info.absolutePath());
    const QByteArray native = QFile::encodeName(folder);
    // EEXIST is no failure, since another process may have made the folder after the check; the
    // final isDir() rejects a plain file of that name.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return QFileInfo(folder).isDir();
}

namespace {

// An existing folder that belongs to the user is made private to the user (0700); a folder of
// another owner is left alone.
void tightenOwnFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    // lstat() does not follow a symbolic link, so a linked folder keeps its mode. A mode of 0755
    // leaves 055 under the 077 mask and is tightened; 0700 leaves 0 and returns here.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 077) == 0) {
        return;
    }
    ::chmod(native.constData(), 0700);
}

}  // namespace

QString applicationFolder() {
    QString folder = qEnvironmentVariable(kAppFolderEnv);
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/Sendral");
    }
    folder = normalizedFolder(QDir(folder).absolutePath());
    makePrivateFolder(folder);
    tightenOwnFolder(folder);
    return folder;
}

QString resourceFolder() {
    return resourceFolderBeside(QCoreApplication::instance() != nullptr
                                    ? QCoreApplication::applicationDirPath()
                                    : QString());
}

QString resourceFolderBeside(const QString& folder) {
    const QString fromEnv = qEnvironmentVariable(kResourceFolderEnv);
    if (!fromEnv.isEmpty()) {
        return normalizedFolder(QDir(fromEnv).absolutePath());
    }
    QString beside;
    if (!folder.isEmpty()) {
        beside = folder + QStringLiteral("/resources");
        if (QFileInfo(beside).isDir()) {
            return normalizedFolder(beside);
        }
    }
    if (qEnvironmentVariable(kSourceResourcesEnv) == QLatin1String("1")) {
        return normalizedFolder(QString::fromUtf8(SENDRAL_SOURCE_RESOURCES));
    }
    return normalizedFolder(beside);
}
