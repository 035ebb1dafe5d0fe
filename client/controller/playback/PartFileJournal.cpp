// The journals of the part files that downloads write: kept while a run lives, used to remove
// what ended runs left.

#include "client/controller/playback/PartFileJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include "client/foundation/AppFolders.h"
#include "client/foundation/FileWrite.h"
#include "client/foundation/Trace.h"

namespace {

constexpr char kListPrefix[] = "parts-";
constexpr char kListSuffix[] = ".list";
constexpr char kLockSuffix[] = ".lock";

QString lockFileOf(const QString& listFile) {
    return listFile.left(listFile.size() - int(sizeof kListSuffix - 1)) +
           QLatin1String(kLockSuffix);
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
        if (!owner.tryLock(0)) {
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
