// The INI store: keys found in any letter case, and files written private to their owner.

#include "client/foundation/IniSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QTextCodec>

#include <cerrno>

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

void CIniSettings::foldKeys() const {
    if (m_foldedKeysValid) {
        return;
    }
    m_foldedKeys.clear();
    m_foldedGroups.clear();
    const QStringList keys = m_settings.allKeys();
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
    if (m_settings.contains(key)) {
        return key;
    }
    foldKeys();
    return m_foldedKeys.value(key.toLower(), key);
}

QString CIniSettings::keyToWrite(const QString& key) const {
    const QString stored = storedKey(key);
    if (stored != key || m_settings.contains(key)) {
        return stored;
    }
    // A new key joins its group as the file already spells it.
    const int slash = key.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) {
        return key;
    }
    const QString group = m_foldedGroups.value(key.left(slash).toLower(), key.left(slash));
    return group + key.mid(slash);
}

QVariant CIniSettings::value(const QString& key, const QVariant& defaultValue) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.value(storedKey(key), defaultValue);
}

void CIniSettings::setValue(const QString& key, const QVariant& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString stored = keyToWrite(key);
    if (!m_settings.contains(stored)) {
        m_foldedKeysValid = false;
    }
    m_settings.setValue(stored, value);
    m_written = true;
}

bool CIniSettings::contains(const QString& key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.contains(storedKey(key));
}

void CIniSettings::remove(const QString& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.remove(storedKey(key));
    m_foldedKeysValid = false;
    m_written = true;
}

QStringList CIniSettings::allKeys() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.allKeys();
}

QStringList CIniSettings::childGroups() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.childGroups();
}

namespace {

// Makes sure the file exists and is readable and writable by its owner only, before anything is
// written into it: a new file is created empty with mode 0600, an existing one is tightened. The
// writer then replaces it by a file with the same mode, so the text never lies open to others.
bool preparePrivateFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EEXIST) {
        return false;
    }
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

bool CIniSettings::sync() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return syncLocked();
}

bool CIniSettings::syncLocked() {
    bool prepared = true;
    if (m_written) {
        prepared = preparePrivateFile(m_settings.fileName());
        m_saveFailed = false;
    }
    m_settings.sync();
    m_foldedKeysValid = false;
    if (m_written) {
        m_saveFailed = !prepared || m_settings.status() != QSettings::NoError;
        m_written = false;
    }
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
