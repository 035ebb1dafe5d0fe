#pragma once
// CInitLanguage and uiText(): the chosen language and skin, the language files, UI texts by key.

#include <QList>
#include <QString>

class CIniSettings;
class QWidget;

// One usable language file of the "Language" folder.
struct LanguageFileInfo {
    QString path;      // resource folder + "/Language/" + file name
    QString language;  // the file's Info/Language
    QString author;    // the file's Info/Author
};

// The client's process-wide service for where its files lie, which language is in use and the
// text the user interface shows for a UI text key ("System.Prompt", "Tip.No Record").
//
// The language and the skin are chosen once, by init(), from Config.ini in the application
// folder (keys skin/Language, default "English", and skin/Style, default "Rovana"; a style that
// holds a slash, a backslash or ".." is refused for the default, so it never leaves the skin
// folder). Language files and skins are read-only resources and come from the resource folder;
// Config.ini and the other files the client writes lie in the per-user application folder (see
// AppFolders.h).
//
// instance() is first called on the GUI thread before other threads exist, and init() runs
// there once; afterwards the object is only read, and getString() may be called from any
// thread (the text store takes its own lock).
class CInitLanguage {
public:
    static CInitLanguage* instance();
    // Destroys the service; a later instance() creates a fresh, uninitialised one.
    static void release();

    virtual ~CInitLanguage();
    CInitLanguage(const CInitLanguage&) = delete;
    CInitLanguage& operator=(const CInitLanguage&) = delete;

    // Sets the application folder (empty: applicationFolder()) and the resource folder (empty:
    // resourceFolder()), turning backslashes into slashes, scans the language files and loads
    // Config.ini: language, skin and skin colours. Always true.
    bool init(const QString& appDir, const QString& resourceDir = QString());

    // The per-user application folder; callers append "/Config.ini", "/tempConfig" and others.
    QString appPath() const { return m_appPath; }
    // The read-only resource folder ("Language", "skin", "errors.ini", sounds, the map page).
    QString resourcePath() const { return m_resourcePath; }
    // resource folder + "/skin/" + style; callers append "/icon/..." or "/image/...".
    QString skinPath() const { return m_skinPath; }
    QString styleSheetPath() const { return m_styleSheetPath; }
    QString skinName() const { return m_style; }

    // The configured language name ("English" when Config.ini names none).
    QString language() const { return m_language; }
    QString currentLanguage() const { return m_language; }
    // Path of the selected language file; empty when no file has the configured name.
    QString languageFilePath() const;
    // Usable language files, sorted by file name.
    QList<LanguageFileInfo> languages() const;
    // Info/Language of the entry at the index; empty outside the list.
    QString languageName(int index) const;
    // Index of the first entry with the configured language; 0 when none has it.
    int currentLanguageIndex() const;

    // The UI text of the key: "String/<key>" of the selected language file as UTF-8 text; the
    // key itself when no language is selected or the value is absent, empty or a list.
    QString getString(const QString& key) const;

    // Replaces a non-empty window title by its UI text. Defined in the foundation's widget part
    // (client_foundation_widgets): only code that has windows links it.
    void translateWindowTitle(QWidget* widget) const;
    // Replaces the name of the folder that holds the skins ("skin"); only effective before
    // init().
    void setSkinFolderName(const QString& word);

private:
    CInitLanguage();

    void scanLanguages();
    void addLanguageFile(const QString& fileName);
    bool loadConfig(const QString& configPath);

    QString m_appPath;
    QString m_resourcePath;
    QString m_language;
    QString m_skinFolderWord;
    QList<LanguageFileInfo*> m_languages;  // owned
    const LanguageFileInfo* m_selected = nullptr;
    QString m_styleSheetPath;
    QString m_style;
    QString m_skinPath;
    CIniSettings* m_textStore = nullptr;  // owned; the selected language file

    static CInitLanguage* m_instance;
};

// The UI text of a key: CInitLanguage::instance()->getString(key). Any thread, as getString().
QString uiText(const char* key);
QString uiText(const QString& key);
// The title of one of the program's windows: the program's name, " - ", then `what`
// ("Client - E-mail").
QString programWindowTitle(const QString& what);
