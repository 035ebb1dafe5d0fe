#include "client/foundation/IniSettings.h"

#include <QFile>
#include <QMutexLocker>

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

void CIniSettings::sync() {
    QMutexLocker lock(&mutex_);
    syncLocked();
}

void CIniSettings::syncLocked() {
    settings_.sync();
    foldedKeysValid_ = false;
    if (written_ && QFile::exists(settings_.fileName())) {
        QFile::setPermissions(settings_.fileName(), QFile::ReadOwner | QFile::WriteOwner);
        written_ = false;
    }
}

QSettings::Status CIniSettings::status() const {
    QMutexLocker lock(&mutex_);
    return settings_.status();
}

QString CIniSettings::fileName() const {
    QMutexLocker lock(&mutex_);
    return settings_.fileName();
}
