// The one writer of every file the client saves: temporary file, flush, sync, close, rename.

#include "client/foundation/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace filewrite {

namespace {

// Records the step that failed with the system's reason for it.
bool failed(QString* error, const QString& path, const char* step, int code) {
    if (error) {
        *error = QStringLiteral("%1: %2: %3")
                     .arg(path, QLatin1String(step), QString::fromLocal8Bit(std::strerror(code)));
    }
    return false;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    // write() may take only part of the bytes: when 4 of 10 are taken, data moves on by 4 and the
    // next turn offers the remaining 6.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so EIO is put there; failed() would otherwise name
            // a stale cause.
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// An existing 0640 target stays 0640 under Shared and OwnerOnly, while AlwaysOwnerOnly gives 0600
// without looking. The mask 07777 drops the file-type bits, which are no part of a permission
// mode.
mode_t modeFor(const QByteArray& target, NewFileMode mode) {
    struct stat st {};
    if (mode == NewFileMode::AlwaysOwnerOnly) {
        return 0600;
    }
    if (::stat(target.constData(), &st) == 0) {
        return st.st_mode & 07777;
    }
    return mode == NewFileMode::Shared ? 0644 : 0600;
}

// Syncs the folder so that the rename itself lasts. File systems that cannot sync a folder
// (EINVAL) have nothing to do.
bool syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    // close() may change errno, which replace() reads for its error text.
    const int code = errno;
    ::close(fd);
    errno = code;
    return synced;
}

}  // namespace

QString resolvedTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists()) {
        return info.symLinkTarget();
    }
    return path;
}

bool replace(const QString& path, const QByteArray& bytes, QString* error, NewFileMode mode) {
    const QString targetPath = resolvedTarget(path);
    const QByteArray target = QFile::encodeName(targetPath);
    // Made beside the target because rename() cannot cross file systems. mkostemp() fills in the
    // X's and creates the file as 0600.
    QByteArray temp = target + ".new-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return failed(error, path, "cannot create a new file beside it", errno);
    }
    const auto abandon = [&](const char* step, bool open) {
        // The cause is kept before close() and unlink() can overwrite it. `open` is false once
        // close() has been tried, since a descriptor must not be closed twice.
        const int code = errno;
        if (open) {
            ::close(fd);
        }
        ::unlink(temp.constData());
        return failed(error, path, step, code);
    };
    if (!writeAll(fd, bytes)) {
        return abandon("cannot write", true);
    }
    // Set before the rename, so the target's name never shows the temporary file's mode.
    if (::fchmod(fd, modeFor(target, mode)) != 0) {
        return abandon("cannot set its permissions", true);
    }
    // Must come before the rename, or a crash could leave the target's name on a file whose bytes
    // never reached the disk.
    if (::fsync(fd) != 0) {
        return abandon("cannot sync to the disk", true);
    }
    if (::close(fd) != 0) {
        return abandon("cannot close", false);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        return abandon("cannot replace", false);
    }
    if (!syncFolder(QFile::encodeName(QFileInfo(targetPath).absolutePath()))) {
        return failed(error, path, "cannot sync its folder", errno);
    }
    return true;
}

}  // namespace filewrite
