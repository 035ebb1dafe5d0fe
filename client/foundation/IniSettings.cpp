// The INI store: keys found in any letter case, and files written private to their owner.

#include "client/foundation/IniSettings.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTextCodec>

#include <cerrno>
#include <cstring>

#include "client/foundation/FileWrite.h"
#include "client/foundation/Trace.h"

namespace {

// QSettings reads each byte of a key outside ASCII as one character (Latin-1), while the client's
// files are UTF-8 throughout: the key as its UTF-8 bytes spell it, or as read when they are none.
QString utf8Key(const QString& stored) {
    bool beyondAscii = false;
    for (const QChar c : stored) {
        if (c.unicode() > 0xFF) {
            return stored;
        }
        beyondAscii = beyondAscii || c.unicode() >= 0x80;
    }
    if (!beyondAscii) {
        return stored;
    }
    const QByteArray bytes = stored.toLatin1();
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 ? text : stored;
}

}  // namespace

CIniSettings::CIniSettings(const QString& fileName) : m_settings(fileName, QSettings::IniFormat) {
    m_settings.setIniCodec("UTF-8");
}

CIniSettings::~CIniSettings() {
    std::lock_guard<std::mutex> lock(m_mutex);
    syncLocked();
}

bool CIniSettings::hidden(const QString& stored) const {
    for (const QString& removed : m_removed) {
        if (stored == removed || stored.startsWith(removed + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

QStringList CIniSettings::allKeysLocked() const {
    QStringList keys;
    const QStringList inFile = m_settings.allKeys();
    for (const QString& key : inFile) {
        if (!hidden(key) && !m_changes.contains(key)) {
            keys << key;
        }
    }
    for (auto it = m_changes.constBegin(); it != m_changes.constEnd(); ++it) {
        keys << it.key();
    }
    return keys;
}

void CIniSettings::foldKeys() const {
    if (m_foldedKeysValid) {
        return;
    }
    m_foldedKeys.clear();
    m_foldedGroups.clear();
    const QStringList keys = allKeysLocked();
    for (const QString& stored : keys) {
        // The first spelling wins when a file holds one key in two spellings.
        const QString folded = utf8Key(stored).toLower();
        if (!m_foldedKeys.contains(folded)) {
            m_foldedKeys.insert(folded, stored);
        }
        const int slash = stored.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !m_foldedGroups.contains(stored.left(slash).toLower())) {
            m_foldedGroups.insert(stored.left(slash).toLower(), stored.left(slash));
        }
    }
    m_foldedKeysValid = true;
}

QString CIniSettings::storedKey(const QString& key) const {
    if (m_changes.contains(key) || (!hidden(key) && m_settings.contains(key))) {
        return key;
    }
    foldKeys();
    return m_foldedKeys.value(key.toLower(), key);
}

QString CIniSettings::keyToWrite(const QString& key) const {
    const QString stored = storedKey(key);
    if (stored != key || m_changes.contains(key) || m_settings.contains(key)) {
        return stored;
    }
    // A new key joins its group as the file already spells it.
    const int slash = key.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) {
        return key;
    }
    foldKeys();
    const QString group = m_foldedGroups.value(key.left(slash).toLower(), key.left(slash));
    return group + key.mid(slash);
}

QVariant CIniSettings::value(const QString& key, const QVariant& defaultValue) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString stored = storedKey(key);
    const auto change = m_changes.constFind(stored);
    if (change != m_changes.constEnd()) {
        return change.value();
    }
    return hidden(stored) ? defaultValue : m_settings.value(stored, defaultValue);
}

void CIniSettings::setValue(const QString& key, const QVariant& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString stored = keyToWrite(key);
    if (!m_changes.contains(stored)) {
        m_foldedKeysValid = false;
    }
    m_changes.insert(stored, value);
}

bool CIniSettings::contains(const QString& key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString stored = storedKey(key);
    return m_changes.contains(stored) || (!hidden(stored) && m_settings.contains(stored));
}

void CIniSettings::remove(const QString& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString stored = storedKey(key);
    for (auto it = m_changes.begin(); it != m_changes.end();) {
        if (it.key() == stored || it.key().startsWith(stored + QLatin1Char('/'))) {
            it = m_changes.erase(it);
        } else {
            ++it;
        }
    }
    m_removed << stored;
    m_foldedKeysValid = false;
}

QStringList CIniSettings::allKeys() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return allKeysLocked();
}

QStringList CIniSettings::childGroups() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList groups;
    const QStringList keys = allKeysLocked();
    for (const QString& key : keys) {
        const int slash = key.indexOf(QLatin1Char('/'));
        if (slash > 0 && !groups.contains(key.left(slash))) {
            groups << key.left(slash);
        }
    }
    return groups;
}

namespace {

bool failedStep(QString* error, const QString& path, const char* step, int code = 0) {
    *error = QStringLiteral("%1: %2").arg(path, QLatin1String(step));
    if (code != 0) {
        *error += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
    }
    return false;
}

// A name beside the file that no other file has, for a copy of it.
QString besideName(const QString& path, const char* kind) {
    return QStringLiteral("%1.%2-%3")
        .arg(path, QLatin1String(kind))
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// A second name for the file's bytes: a hard link, which needs no room on the disk, or an
// owner-only copy where the file system has no links. QSettings keeps one cache entry a name, so
// a fresh name is read from the disk, never from what this process holds of the file. A hard
// link shares the file's mode, which stays as it is: the file itself is only ever replaced.
bool secondName(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) == 0) {
        return true;
    }
    QFile file(from);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    return filewrite::replace(to, file.readAll(), nullptr, filewrite::NewFileMode::OwnerOnly);
}

// A new empty file, owner-only from its creation.
bool createPrivate(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return fd >= 0 && ::close(fd) == 0;
}

bool sameStored(const QVariant& wanted, const QVariant& read) {
    const auto text = [](const QVariant& v) {
        return v.type() == QVariant::String || v.type() == QVariant::StringList
                   ? v.toStringList().join(QChar(0x1F))
                   : v.toString();
    };
    return wanted == read || text(wanted) == text(read);
}

// Every key and value that a save means to leave in the file.
QMap<QString, QVariant> keysAndValues(const QSettings& settings) {
    QMap<QString, QVariant> all;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        all.insert(key, settings.value(key));
    }
    return all;
}

// Whether the text under the name reads without a warning and holds exactly the keys and values
// meant; what differs in *why otherwise.
bool holdsAll(const QString& name, const QMap<QString, QVariant>& meant, QString* why) {
    QSettings check(name, QSettings::IniFormat);
    check.setIniCodec("UTF-8");
    if (check.status() != QSettings::NoError) {
        *why = QStringLiteral("its new text does not read back cleanly");
        return false;
    }
    const QStringList keys = check.allKeys();
    for (auto it = meant.constBegin(); it != meant.constEnd(); ++it) {
        if (!check.contains(it.key()) || !sameStored(it.value(), check.value(it.key()))) {
            *why =
                QStringLiteral("its new text does not read back key %1 as written").arg(it.key());
            return false;
        }
    }
    if (keys.size() != meant.size()) {
        *why = QStringLiteral("its new text reads back %1 keys instead of %2")
                   .arg(keys.size())
                   .arg(meant.size());
        return false;
    }
    return true;
}

// Why QSettings could not write the whole text to the file, which it does not say: a disk with
// no room left, or a file that reached the process's file-size limit; 0 when neither holds.
int cutShortCause(const QString& file) {
    const QByteArray name = QFile::encodeName(file);
    struct statvfs disk {};
    if (::statvfs(name.constData(), &disk) == 0 && disk.f_bavail == 0) {
        return ENOSPC;
    }
    struct rlimit limit {};
    struct stat st {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        ::stat(name.constData(), &st) == 0 && rlim_t(st.st_size) >= limit.rlim_cur) {
        return EFBIG;
    }
    return 0;
}

qint64 modifiedMs(const struct stat& st) {
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// QSettings takes a file it has read for unchanged while its size and modification time (in
// milliseconds) are: a new text of the old size written within the file system's clock tick
// would read as the old one. The new file is dated after the old one (`before`, when it was).
void keepTimesApart(const struct stat* before, const QString& newFile) {
    const QByteArray newName = QFile::encodeName(newFile);
    struct stat after {};
    if (before == nullptr || ::stat(newName.constData(), &after) != 0 ||
        modifiedMs(after) > modifiedMs(*before)) {
        return;
    }
    const qint64 ms = modifiedMs(*before) + 1;
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(ms / 1000), (ms % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, newName.constData(), times, 0);
}

// The copy read back under a second name (QSettings reports a rename of a file whose last bytes
// could not be written as a success): its bytes when it holds what was meant, else false with
// what failed in *error. Both names are removed either way.
bool readBackChecked(const QString& path, const QString& copy, const QString& check,
                     const QMap<QString, QVariant>& meant, QByteArray* bytes, QString* error) {
    QString why;
    errno = 0;
    if (!secondName(copy, check)) {
        why =
            QStringLiteral("cannot be read back: ") + QString::fromLocal8Bit(std::strerror(errno));
    } else if (!holdsAll(check, meant, &why)) {
        if (const int cause = cutShortCause(copy)) {
            why += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(cause));
        }
    } else {
        QFile text(copy);
        if (text.open(QIODevice::ReadOnly)) {
            *bytes = text.readAll();
        } else {
            why = QStringLiteral("cannot be read back: ") + text.errorString();
        }
    }
    QFile::remove(copy);
    QFile::remove(check);
    if (!why.isEmpty()) {
        *error = QStringLiteral("%1: %2").arg(path, why);
    }
    return why.isEmpty();
}

}  // namespace

const char* CIniSettings::applyChanges(const QString& copy, QMap<QString, QVariant>* meant,
                                       int* code) const {
    QSettings written(copy, QSettings::IniFormat);
    written.setIniCodec("UTF-8");
    // A text Qt reads with a warning (a byte-order mark, an open section) is written anew clean;
    // only a file it could not read at all is not written over.
    if (written.status() == QSettings::AccessError) {
        const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_CLOEXEC);
        *code = fd < 0 ? errno : 0;
        if (fd >= 0) {
            ::close(fd);
        }
        return "cannot be read";
    }
    for (const QString& key : qAsConst(m_removed)) {
        written.remove(key);
    }
    for (auto it = m_changes.constBegin(); it != m_changes.constEnd(); ++it) {
        written.setValue(it.key(), it.value());
    }
    *meant = keysAndValues(written);
    written.sync();
    if (written.status() == QSettings::AccessError) {
        *code = cutShortCause(copy);
        return "cannot be written";
    }
    return nullptr;
}

bool CIniSettings::saveChanges(QString* error) {
    const QString path = m_settings.fileName();
    // Writers of the file in other processes take the same lock, as QSettings does.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.lock()) {
        return failedStep(error, path, "cannot be locked",
                          lock.error() == QLockFile::PermissionError ? EACCES : errno);
    }
    // The new text is made beside the file a link names, from that file's bytes, and handed to
    // the one writer: the file keeps its old bytes unless the whole new text is in place.
    const QString target = filewrite::resolvedTarget(path);
    const QString copy = besideName(target, "save");
    const QString check = besideName(target, "check");
    struct stat before {};
    const bool existed = ::stat(QFile::encodeName(target).constData(), &before) == 0;
    errno = 0;
    if (!(existed ? secondName(target, copy) : createPrivate(copy))) {
        const int code = errno;
        QFile::remove(copy);
        return failedStep(error, path, "cannot be copied", code);
    }
    QMap<QString, QVariant> meant;
    int code = 0;
    if (const char* failed = applyChanges(copy, &meant, &code)) {
        QFile::remove(copy);
        return failedStep(error, path, failed, code);
    }
    QByteArray bytes;
    if (!readBackChecked(path, copy, check, meant, &bytes, error) ||
        !filewrite::replace(path, bytes, error, filewrite::NewFileMode::AlwaysOwnerOnly)) {
        return false;
    }
    keepTimesApart(existed ? &before : nullptr, target);
    return true;
}

bool CIniSettings::sync() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return syncLocked();
}

bool CIniSettings::syncLocked() {
    if (!m_changes.isEmpty() || !m_removed.isEmpty()) {
        QString error;
        m_saveFailed = !saveChanges(&error);
        m_lastError = error;
        if (m_saveFailed) {
            // The pages say only that the save failed: the log keeps what failed and why.
            qCWarning(lcClient).noquote() << "settings not saved:" << error;
        }
        // Refused changes are dropped with the rest: the file keeps what it held.
        m_changes.clear();
        m_removed.clear();
    }
    m_settings.sync();
    m_foldedKeysValid = false;
    return !m_saveFailed;
}

QSettings::Status CIniSettings::status() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_saveFailed && m_settings.status() == QSettings::NoError) {
        return QSettings::AccessError;
    }
    return m_settings.status();
}

QString CIniSettings::fileName() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.fileName();
}

QString CIniSettings::lastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}
