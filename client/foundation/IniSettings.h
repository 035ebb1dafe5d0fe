#pragma once
// CIniSettings: the store that reads and writes every INI file of the client.

#include <QHash>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>

// A settings store on one INI file, the way every INI file of the client is read and written
// (Config.ini, sound.ini, errors.ini, the language files).
//
// It has the semantics of QSettings(fileName, QSettings::IniFormat) with UTF-8 text, except
// that keys are matched without regard to case, as the client's files expect: "skin/language"
// finds a value written under "Skin/Language", and setValue() writes to the spelling already in
// the file (a new key joins its group as the file spells it). A key written in the file in UTF-8
// (a language file's Chinese form texts) is found by its text. A value with an unquoted
// comma reads as a list (so toString() gives no text). Pending changes are written when the object
// is destroyed or sync() is called; a file this store writes is readable and writable by its owner
// only, from the moment it is created (it never appears with a wider mode). sync() and status()
// report a save that failed, so that the pages can say so.
//
// Every operation takes the store's own lock, so one store may be shared by several threads
// (the language file is read from SDK callback threads too).
class CIniSettings {
public:
    explicit CIniSettings(const QString& fileName);
    ~CIniSettings();

    CIniSettings(const CIniSettings&) = delete;
    CIniSettings& operator=(const CIniSettings&) = delete;

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);
    bool contains(const QString& key) const;
    void remove(const QString& key);

    // Keys in the file's own spelling, "group/key".
    QStringList allKeys() const;
    QStringList childGroups() const;

    // Writes pending changes (and re-reads the file). False when they could not be saved; the
    // status then tells why.
    bool sync();
    // AccessError once a save has failed (until a later save succeeds), FormatError for a file
    // that could not be read, else NoError.
    QSettings::Status status() const;
    QString fileName() const;

private:
    void foldKeys() const;
    // The key as spelt in the file, or the key itself when the file has no such key.
    QString storedKey(const QString& key) const;
    // storedKey(), and for a new key its group as spelt in the file.
    QString keyToWrite(const QString& key) const;
    bool syncLocked();

    // A standard mutex, so that race checkers see what it orders.
    mutable std::mutex m_mutex;
    mutable QSettings m_settings;
    // Lower-case key -> key as spelt in the file; built on the first case-insensitive lookup.
    mutable QHash<QString, QString> m_foldedKeys;
    // Lower-case group path -> group path as spelt in the file.
    mutable QHash<QString, QString> m_foldedGroups;
    mutable bool m_foldedKeysValid = false;
    bool m_written = false;
    bool m_saveFailed = false;
};
