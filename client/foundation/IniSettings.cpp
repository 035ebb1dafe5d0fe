#include "client/foundation/IniSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QMutexLocker>

#include <cerrno>

CIniSettings::CIniSettings(const QString& fileName) : settings_(fileName, QSettings::IniFormat) {
    settings_.setIniCodec("UTF-8");
}

CIniSettings::~CIniSettings() {
    QMutexLocker lock(&mutex_);
    syncLocked();
}

void CIniSettings::foldKeys() const {
    if (foldedKeysValid_) {
        return;
    }
    foldedKeys_.clear();
    foldedGroups_.clear();
    const QStringList keys = settings_.allKeys();
    for (const QString& stored : keys) {
        // The first spelling wins when a file holds one key in two spellings.
        if (!foldedKeys_.contains(stored.toLower())) {
            foldedKeys_.insert(stored.toLower(), stored);
        }
        const int slash = stored.lastIndexOf(QLatin1Char('/'));
        if (slash > 0 && !foldedGroups_.contains(stored.left(slash).toLower())) {
            foldedGroups_.insert(stored.left(slash).toLower(), stored.left(slash));
        }
    }
    foldedKeysValid_ = true;
}

QString CIniSettings::storedKey(const QString& key) const {
    if (settings_.contains(key)) {
        return key;
    }
    foldKeys();
    return foldedKeys_.value(key.toLower(), key);
}

QString CIniSettings::keyToWrite(const QString& key) const {
    const QString stored = storedKey(key);
    if (stored != key || settings_.contains(key)) {
        return stored;
    }
    // A new key joins its group as the file already spells it.
    const int slash = key.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) {
        return key;
    }
    const QString group = foldedGroups_.value(key.left(slash).toLower(), key.left(slash));
    return group + key.mid(slash);
}

QVariant CIniSettings::value(const QString& key, const QVariant& defaultValue) const {
    QMutexLocker lock(&mutex_);
    return settings_.value(storedKey(key), defaultValue);
}

void CIniSettings::setValue(const QString& key, const QVariant& value) {
    QMutexLocker lock(&mutex_);
    const QString stored = keyToWrite(key);
    if (!settings_.contains(stored)) {
        foldedKeysValid_ = false;
    }
    settings_.setValue(stored, value);
    written_ = true;
}

bool CIniSettings::contains(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return settings_.contains(storedKey(key));
}

void CIniSettings::remove(const QString& key) {
    QMutexLocker lock(&mutex_);
    settings_.remove(storedKey(key));
    foldedKeysValid_ = false;
    written_ = true;
}

QStringList CIniSettings::allKeys() const {
    QMutexLocker lock(&mutex_);
    return settings_.allKeys();
}

QStringList CIniSettings::childGroups() const {
    QMutexLocker lock(&mutex_);
    return settings_.childGroups();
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
    QMutexLocker lock(&mutex_);
    return syncLocked();
}

bool CIniSettings::syncLocked() {
    bool prepared = true;
    if (written_) {
        prepared = preparePrivateFile(settings_.fileName());
        saveFailed_ = false;
    }
    settings_.sync();
    foldedKeysValid_ = false;
    if (written_) {
        saveFailed_ = !prepared || settings_.status() != QSettings::NoError;
        written_ = false;
    }
    return !saveFailed_;
}

QSettings::Status CIniSettings::status() const {
    QMutexLocker lock(&mutex_);
    if (saveFailed_ && settings_.status() == QSettings::NoError) {
        return QSettings::AccessError;
    }
    return settings_.status();
}

QString CIniSettings::fileName() const {
    QMutexLocker lock(&mutex_);
    return settings_.fileName();
}
