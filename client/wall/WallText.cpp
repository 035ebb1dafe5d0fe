// The wall text store: texts by key from the language file, the skin folder, freed at exit.

#include "client/wall/WallText.h"

#include <QCoreApplication>

#include <memory>

#include "client/foundation/IniSettings.h"

namespace {

// One process-wide store holds the open language file and the skin folder. Opening it also
// registers a routine that empties it when the application object goes away, and lookups fall back
// to the key while it is closed.
struct WallTextStore {
    std::unique_ptr<CIniSettings> store;
    QString skinFolder;
    QString languageFile;
    bool releaseRegistered = false;
};

WallTextStore& textStore() {
    static WallTextStore store;
    return store;
}

void releaseTextsAtExit() {
    releaseWndText();
    textStore().releaseRegistered = false;  // the application's post routines are used up
}

}  // namespace

void initWndText(const QString& languageFile) {
    WallTextStore& s = textStore();
    if (!s.languageFile.isEmpty()) {
        return;
    }
    s.languageFile = languageFile;
    s.store = std::make_unique<CIniSettings>(languageFile);
    // One registration serves until it has run, even if the store is released and opened again in
    // between.
    if (!s.releaseRegistered && QCoreApplication::instance() != nullptr) {
        qAddPostRoutine(releaseTextsAtExit);
        s.releaseRegistered = true;
    }
}

QString wndText(const QString& key) {
    const WallTextStore& s = textStore();
    if (!s.store) {
        return key;
    }
    // The key "Video.Audio" is read as "String/Video.Audio".
    const QString text = s.store->value(QStringLiteral("String/%1").arg(key)).toString();
    return text.isEmpty() ? key : text;
}

QString wndSkinPath() {
    return textStore().skinFolder;
}

void setWndSkinPath(const QString& path) {
    textStore().skinFolder = path;
}

QString wndLanguageFile() {
    return textStore().languageFile;
}

void releaseWndText() {
    WallTextStore& s = textStore();
    s.store.reset();
    // Clearing the path is what lets initWndText() open a store again, since it returns early
    // while one is set.
    s.languageFile.clear();
    s.skinFolder.clear();
}
