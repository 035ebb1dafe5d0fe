#pragma once
// CIniSettings: the store that reads and writes every INI file of the client.

#include <QHash>
#include <QMap>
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
// comma reads as a list (so toString() gives no text).
//
// Changes are held by the store (reads see them) and saved when the object is destroyed or
// sync() is called: the current file is taken, the changes are applied to a copy of it beside
// it, the copy is read back and compared, and only a copy that holds every key and value
// replaces the file, in one rename. A save that cannot be written (a full disk, a file-size
// limit) leaves the file with its old bytes, and its changes are dropped: nothing refused is
// written later by this or any other store on the file. A file this store writes is readable
// and writable by its owner only, from the moment it is created (it never appears with a wider
// mode). sync() and status() report a save that failed, so that the pages can say so.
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

    // Saves pending changes (and re-reads the file). False when they could not be saved: the file
    // keeps what it held, the changes are gone, and the status and lastError() tell why.
    bool sync();
    // AccessError once a save has failed (until a later save succeeds), FormatError for a file
    // that could not be read, else NoError.
    QSettings::Status status() const;
    QString fileName() const;
    // What failed in the last save that failed (the file, the step, the system's reason).
    QString lastError() const;

private:
    void foldKeys() const;
    // The key as spelt in the file, or the key itself when the file has no such key.
    QString storedKey(const QString& key) const;
    // storedKey(), and for a new key its group as spelt in the file.
    QString keyToWrite(const QString& key) const;
    bool syncLocked();
    bool hidden(const QString& storedKey) const;
    QStringList allKeysLocked() const;
    // Applies the pending changes to a checked copy of the file and has the one writer put its
    // text in place of the file.
    bool saveChanges(QString* error);
    // Applies the pending changes to the copy through QSettings, noting every key and value
    // meant; the failed step (its system reason in *code, 0 when unknown) or null.
    const char* applyChanges(const QString& copy, QMap<QString, QVariant>* meant, int* code) const;

    // A standard mutex, so that race checkers see what it orders.
    mutable std::mutex m_mutex;
    mutable QSettings m_settings;
    // Lower-case key -> key as spelt in the file; built on the first case-insensitive lookup.
    mutable QHash<QString, QString> m_foldedKeys;
    // Lower-case group path -> group path as spelt in the file.
    mutable QHash<QString, QString> m_foldedGroups;
    mutable bool m_foldedKeysValid = false;
    // Pending changes, by the key as it is written: values set, keys (and their groups) removed.
    QMap<QString, QVariant> m_changes;
    QStringList m_removed;
    bool m_saveFailed = false;
    QString m_lastError;
};
