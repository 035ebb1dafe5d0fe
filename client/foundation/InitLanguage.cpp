// Scans the language files, reads language and skin from Config.ini, and looks up UI texts.

#include "client/foundation/InitLanguage.h"

#include <QDir>

#include "client/foundation/AppFolders.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/Skin.h"

CInitLanguage* CInitLanguage::m_instance = nullptr;

namespace {

// A style names one folder under the skin folder: no separator and no way upwards.
bool isPlainFolderName(const QString& name) {
    // An empty name passes here, so loadConfig() tests for that itself. Two dots are refused
    // anywhere, even in "a..b".
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String(".."));
}

}  // namespace

// The object starts without paths or languages; until init() has run, getString() hands back its
// key.
CInitLanguage* CInitLanguage::instance() {
    if (m_instance == nullptr) {
        m_instance = new CInitLanguage();
    }
    return m_instance;
}

void CInitLanguage::release() {
    delete m_instance;
    // Set to null so that the next instance() builds a new object, which needs init() again.
    m_instance = nullptr;
}

CInitLanguage::CInitLanguage() : m_skinFolderWord(QStringLiteral("skin")) {}

CInitLanguage::~CInitLanguage() {
    // m_selected points into this list and is not deleted on its own.
    qDeleteAll(m_languages);
    delete m_textStore;
}

// The order matters: the scan needs m_resourcePath, and loadConfig() picks from the languages the
// scan found. True comes back even when no language matched.
bool CInitLanguage::init(const QString& appDir, const QString& resourceDir) {
    m_appPath = normalizedFolder(appDir.isEmpty() ? applicationFolder() : appDir);
    m_resourcePath = normalizedFolder(resourceDir.isEmpty() ? resourceFolder() : resourceDir);
    scanLanguages();
    loadConfig(QStringLiteral("%1%2").arg(m_appPath, QStringLiteral("/Config.ini")));
    return true;
}

void CInitLanguage::scanLanguages() {
    // Cleared first because it points at an entry deleted on the next line.
    m_selected = nullptr;
    qDeleteAll(m_languages);
    m_languages.clear();
    QDir folder(m_resourcePath);
    if (!folder.cd(QStringLiteral("Language"))) {
        showModalBox(ModalBoxKind::Warning, QStringLiteral("Prompt"),
                     QStringLiteral("Get language infomations failed"));
        return;
    }
    // Sorted by name: directory order is arbitrary here.
    const QStringList names = folder.entryList(QStringList{QStringLiteral("*lang")},
                                               QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        addLanguageFile(name);
    }
}

void CInitLanguage::addLanguageFile(const QString& fileName) {
    const QString path = m_resourcePath + QStringLiteral("/Language/%1").arg(fileName);
    const CIniSettings file(path);
    const QString language = file.value(QStringLiteral("Info/Language")).toString();
    const QString author = file.value(QStringLiteral("Info/Author")).toString();
    // A file without Info/Language cannot be chosen by name and is left out; an empty author is
    // accepted.
    if (!language.isEmpty()) {
        m_languages.append(new LanguageFileInfo{path, language, author});
    }
}

bool CInitLanguage::loadConfig(const QString& configPath) {
    const CIniSettings config(configPath);
    m_language = config.value(QStringLiteral("skin/Language")).toString();
    if (m_language.isEmpty()) {
        m_language = QStringLiteral("English");
    }
    for (const LanguageFileInfo* entry : qAsConst(m_languages)) {
        // The match is exact, letter case included: "english" in Config.ini does not select a file
        // that calls itself "English". Of two files with one name, the first in file-name order
        // wins.
        if (entry->language == m_language) {
            m_selected = entry;
            delete m_textStore;
            m_textStore = new CIniSettings(entry->path);
            break;
        }
    }
    m_style = config.value(QStringLiteral("skin/Style")).toString();
    // A Style such as "../other" would lead out of the skin folder, so it falls back like an empty
    // one.
    if (m_style.isEmpty() || !isPlainFolderName(m_style)) {
        m_style = QStringLiteral("Rovana");
    }
    // With resource folder "/opt/app" and the default folder word this gives
    // "/opt/app/skin/Rovana". The three-argument arg() fills all places at once, so a "%1" inside
    // a path stays as it is.
    m_skinPath = QStringLiteral("%1/%2/%3").arg(m_resourcePath, m_skinFolderWord, m_style);
    m_styleSheetPath = m_skinPath + QStringLiteral("/style.ss");
    loadSkinColors(m_skinPath + QStringLiteral("/skin.xml"));
    return m_selected != nullptr;
}

QString CInitLanguage::languageFilePath() const {
    return m_selected != nullptr ? m_selected->path : QString();
}

// Returns copies, so a caller's list outlives the entries that a new scan deletes.
QList<LanguageFileInfo> CInitLanguage::languages() const {
    QList<LanguageFileInfo> copies;
    for (const LanguageFileInfo* entry : m_languages) {
        copies.append(*entry);
    }
    return copies;
}

QString CInitLanguage::languageName(int index) const {
    if (index < 0 || index >= m_languages.size()) {
        return QString();
    }
    return m_languages.at(index)->language;
}

int CInitLanguage::currentLanguageIndex() const {
    for (int i = 0; i < m_languages.size(); ++i) {
        if (m_languages.at(i)->language == m_language) {
            return i;
        }
    }
    // Also the answer for an empty list, where languageName(0) gives an empty text.
    return 0;
}

QString CInitLanguage::getString(const QString& key) const {
    if (m_textStore == nullptr) {
        return key;
    }
    const QString text = m_textStore->value(QStringLiteral("String/%1").arg(key)).toString();
    // A missing or empty text shows its key, and so does one with an unquoted comma, which the
    // store reads as a list.
    return text.isEmpty() ? key : text;
}

void CInitLanguage::setSkinFolderName(const QString& word) {
    // Used only when loadConfig() builds the skin path, so it must be set before init().
    m_skinFolderWord = word;
}

QString uiText(const char* key) {
    // The bytes are read as Latin-1; a key beyond ASCII needs the QString overload.
    return CInitLanguage::instance()->getString(QLatin1String(key));
}

QString uiText(const QString& key) {
    return CInitLanguage::instance()->getString(key);
}

QString programWindowTitle(const QString& what) {
    return QStringLiteral("%1 - %2").arg(uiText("Top.Client"), what);
}
