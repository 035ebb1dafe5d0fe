#include "client/foundation/InitLanguage.h"

#include <QDir>

#include "client/foundation/AppFolders.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/Skin.h"

CInitLanguage* CInitLanguage::instance_ = nullptr;

namespace {

// A style names one folder under the skin folder: no separator and no way upwards.
bool isPlainFolderName(const QString& name) {
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String(".."));
}

}  // namespace

CInitLanguage* CInitLanguage::instance() {
    if (instance_ == nullptr) {
        instance_ = new CInitLanguage();
    }
    return instance_;
}

void CInitLanguage::release() {
    delete instance_;
    instance_ = nullptr;
}

CInitLanguage::CInitLanguage() : skinFolderWord_(QStringLiteral("skin")) {}

CInitLanguage::~CInitLanguage() {
    qDeleteAll(languages_);
    delete textStore_;
}

bool CInitLanguage::init(const QString& appDir, const QString& resourceDir) {
    appPath_ = normalizedFolder(appDir.isEmpty() ? applicationFolder() : appDir);
    resourcePath_ = normalizedFolder(resourceDir.isEmpty() ? resourceFolder() : resourceDir);
    scanLanguages();
    loadConfig(QStringLiteral("%1%2").arg(appPath_, QStringLiteral("/Config.ini")));
    return true;
}

void CInitLanguage::scanLanguages() {
    selected_ = nullptr;
    qDeleteAll(languages_);
    languages_.clear();
    QDir folder(resourcePath_);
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
    const QString path = resourcePath_ + QStringLiteral("/Language/%1").arg(fileName);
    const CIniSettings file(path);
    const QString language = file.value(QStringLiteral("Info/Language")).toString();
    const QString author = file.value(QStringLiteral("Info/Author")).toString();
    if (!language.isEmpty()) {
        languages_.append(new LanguageFileInfo{path, language, author});
    }
}

bool CInitLanguage::loadConfig(const QString& configPath) {
    const CIniSettings config(configPath);
    language_ = config.value(QStringLiteral("skin/Language")).toString();
    if (language_.isEmpty()) {
        language_ = QStringLiteral("English");
    }
    for (const LanguageFileInfo* entry : qAsConst(languages_)) {
        if (entry->language == language_) {
            selected_ = entry;
            delete textStore_;
            textStore_ = new CIniSettings(entry->path);
            break;
        }
    }
    style_ = config.value(QStringLiteral("skin/Style")).toString();
    if (style_.isEmpty() || !isPlainFolderName(style_)) {
        style_ = QStringLiteral("Rovana");
    }
    skinPath_ = QStringLiteral("%1/%2/%3").arg(resourcePath_, skinFolderWord_, style_);
    styleSheetPath_ = skinPath_ + QStringLiteral("/style.ss");
    loadSkinColors(skinPath_ + QStringLiteral("/skin.xml"));
    return selected_ != nullptr;
}

QString CInitLanguage::languageFilePath() const {
    return selected_ != nullptr ? selected_->path : QString();
}

QList<LanguageFileInfo> CInitLanguage::languages() const {
    QList<LanguageFileInfo> copies;
    for (const LanguageFileInfo* entry : languages_) {
        copies.append(*entry);
    }
    return copies;
}

QString CInitLanguage::languageName(int index) const {
    if (index < 0 || index >= languages_.size()) {
        return QString();
    }
    return languages_.at(index)->language;
}

int CInitLanguage::currentLanguageIndex() const {
    for (int i = 0; i < languages_.size(); ++i) {
        if (languages_.at(i)->language == language_) {
            return i;
        }
    }
    return 0;
}

QString CInitLanguage::getString(const QString& key) const {
    if (textStore_ == nullptr) {
        return key;
    }
    const QString text = textStore_->value(QStringLiteral("String/%1").arg(key)).toString();
    return text.isEmpty() ? key : text;
}

void CInitLanguage::setSkinFolderName(const QString& word) {
    skinFolderWord_ = word;
}
