// The journals of the part files that downloads write: kept while a run lives, used to remove
// what ended runs left.

#include "client/controller/playback/PartFileJournal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "client/foundation/AppFolders.h"
#include "client/foundation/FileWrite.h"
#include "client/foundation/Trace.h"

namespace {

constexpr char kListPrefix[] = "parts-";
constexpr char kListSuffix[] = ".list";
constexpr char kLockSuffix[] = ".lock";

// A lock its run did not finish writing reaches this age before it counts as ended: a run that
// writes its lock now has written it whole long before.
constexpr qint64 kCutLockAgeMs = 10000;

QString lockFileOf(const QString& listFile) {
    return listFile.left(listFile.size() - int(sizeof kListSuffix - 1)) +
           QLatin1String(kLockSuffix);
}

// Whether the lock's text names its run's process, read as the lock reads it: a first line that
// holds a process number, its last character dropped (the line's end, when it was written).
bool namesItsRun(const QByteArray& text) {
    const int end = text.indexOf('\n');
    QByteArray line = end < 0 ? text : text.left(end + 1);
    line.chop(1);
    bool ok = false;
    return line.toLongLong(&ok) > 0 && ok;
}

// A lock cut short by a crash while its run wrote it (empty, or its process number cut off)
// names no run, and the lock's own check never counts it stale (it judges by the process it
// names, and an age only when one is set, which these locks must not have while their runs
// live): one older than kCutLockAgeMs that no run holds locked is removed, so that its journal
// is taken as an ended run's. Removed under the lock taken to remove stale locks, looked at again
// under it.
bool removeCutLock(const QString& lockFile) {
    const auto cutAndOld = [&lockFile] {
        QFile lock(lockFile);
        const QFileInfo info(lockFile);
        return lock.open(QIODevice::ReadOnly) && !namesItsRun(lock.read(64)) &&
               qAbs(info.lastModified().msecsTo(QDateTime::currentDateTime())) > kCutLockAgeMs;
    };
    if (!cutAndOld()) {
        return false;
    }
    QLockFile removing(lockFile + QStringLiteral(".rmlock"));
    if (!removing.tryLock(0) || !cutAndOld()) {
        return false;
    }
    // A run locks its lock file before it writes its number into it, and holds it locked while
    // it lives: a run slow to write its number (stopped, or on a machine that gives it no time)
    // keeps its lock. Removed while locked here, as a lock's own stale check removes it.
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    const bool removed = locked == 0 && QFile::remove(lockFile);
    ::close(fd);
    if (removed) {
        qCWarning(lcClient) << "a downloads' journal lock cut short by its run's end removed:"
                            << lockFile;
    }
    return removed;
}

}  // namespace

CPartFileJournal::CPartFileJournal(const QString& folder) : m_folder(folder) {
    if (!makePrivateFolder(m_folder)) {
        qCWarning(lcClient) << "no folder for the downloads' journal:" << m_folder;
        return;
    }
    m_removedAtStart = removeLeftovers();
    m_listFile = QStringLiteral("%1/%2%3-%4%5")
                     .arg(m_folder, QLatin1String(kListPrefix))
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
                     .arg(QLatin1String(kListSuffix));
    m_lock = std::make_unique<QLockFile>(lockFileOf(m_listFile));
    // Held for the run's life: never stale while the run's process lives.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        qCWarning(lcClient) << "the downloads' journal cannot be locked:" << m_lock->error();
        m_lock.reset();
    }
}

CPartFileJournal::~CPartFileJournal() {
    // Without close (no clear-up ran), the list stays for the next start to use.
    if (m_lock) {
        m_lock->unlock();
    }
}

QStringList CPartFileJournal::removeLeftovers() {
    QStringList removed;
    // Every run by its list, its lock or both: a run that ended before its first download
    // left only its lock, which goes here too.
    const QString prefix = QLatin1String(kListPrefix) + QLatin1Char('*');
    const QStringList names = QDir(m_folder).entryList(
        {prefix + QLatin1String(kListSuffix), prefix + QLatin1String(kLockSuffix)},
        QDir::Files | QDir::Hidden);
    QSet<QString> listFiles;
    for (const QString& name : names) {
        listFiles.insert(
            m_folder + QLatin1Char('/') +
            (name.endsWith(QLatin1String(kLockSuffix))
                 ? name.left(name.size() - int(sizeof kLockSuffix - 1)) + QLatin1String(kListSuffix)
                 : name));
    }
    for (const QString& listFile : qAsConst(listFiles)) {
        // Taken (and removed when let go) only when the run that held it has ended.
        QLockFile owner(lockFileOf(listFile));
        owner.setStaleLockTime(0);
        if (!owner.tryLock(0) && !(owner.error() == QLockFile::LockFailedError &&
                                   removeCutLock(lockFileOf(listFile)) && owner.tryLock(0))) {
            continue;
        }
        QFile list(listFile);
        if (list.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = list.readAll().split('\n');
            for (const QByteArray& line : lines) {
                const QString part = QFile::decodeName(line);
                if (part.endsWith(QLatin1String(kPartSuffix)) && QFile::remove(part)) {
                    removed << part;
                }
            }
        }
        QFile::remove(listFile);
    }
    if (!removed.isEmpty()) {
        qCInfo(lcClient) << "part files of downloads of an ended run removed:" << removed;
    }
    return removed;
}

bool CPartFileJournal::add(const QString& partFile) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || !m_lock) {
        return false;
    }
    if (!m_listed.contains(partFile)) {
        m_listed << partFile;
    }
    QByteArray text;
    for (const QString& listed : qAsConst(m_listed)) {
        text += QFile::encodeName(listed) + '\n';
    }
    QString error;
    if (!filewrite::replace(m_listFile, text, &error, filewrite::NewFileMode::OwnerOnly)) {
        qCWarning(lcClient) << "the downloads' journal not written:" << error;
        return false;
    }
    return true;
}

void CPartFileJournal::close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) {
        return;
    }
    m_closed = true;
    if (m_lock) {
        QFile::remove(m_listFile);
        m_lock->unlock();
    }
}
