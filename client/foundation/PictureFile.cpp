// Makes the user's private temporary folder and names the fetched picture file in it.

#include "client/foundation/PictureFile.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Both paths are worked out afresh on each call: the second function builds on the first one's
// result, so the folder is made if missing and checked again before either name is given out.
QString pictureRecordFile() {
    const QByteArray base = qgetenv("TMPDIR");
    QByteArray folder = base.isEmpty() ? QByteArray("/tmp") : base;
    folder += "/sendral-" + QByteArray::number(static_cast<qulonglong>(::getuid()));
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        return QString();
    }
    struct stat st {};
    // lstat does not follow a link, so a link fails S_ISDIR; mode 0750 fails as well, since 0750 &
    // 077 leaves 050.
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0) {
        return QString();
    }
    return QFile::decodeName(folder) + QStringLiteral("/tmp.jpg");
}

QString shownPictureFile(int window) {
    const QString fetched = pictureRecordFile();
    if (fetched.isEmpty()) {
        return QString();
    }
    return fetched.left(fetched.lastIndexOf(QLatin1Char('/')) + 1) +
           QStringLiteral("shown-%1.jpg").arg(window);
}
