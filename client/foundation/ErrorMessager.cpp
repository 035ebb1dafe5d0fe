// The error messager: box requests queued to the GUI thread, error codes read through errors.ini.

#include "client/foundation/ErrorMessager.h"

#include "client/foundation/AppFolders.h"
#include "client/foundation/FileHelpers.h"
#include "client/foundation/GuiThread.h"
#include "client/foundation/IniSettings.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"

// Carries box requests from the calling thread to the thread the messager lives in, and turns
// error codes into texts there. The static and member calls only emit signals; the constructor
// connects these to the object's own slots, so Qt queues a request from another thread and runs
// one from the messager's thread directly. The single object is created by the first instance()
// call and lasts until release().
CErrorMessager* CErrorMessager::m_instance = nullptr;

CErrorMessager* CErrorMessager::instance() {
    if (m_instance == nullptr) {
        // The assertion vanishes in release builds, which is why the thread is corrected below as
        // well.
        Q_ASSERT_X(onGuiThread(), "CErrorMessager::instance",
                   "the messager is created on the GUI thread, at start");
        m_instance = new CErrorMessager();
        // Created elsewhere all the same: its boxes still open on the GUI thread.
        if (!onGuiThread() && QCoreApplication::instance() != nullptr) {
            // Queued slots run in the thread the object belongs to, so moving it also moves the
            // boxes.
            m_instance->moveToThread(QCoreApplication::instance()->thread());
        }
    }
    return m_instance;
}

void CErrorMessager::showError(int code) {
    emit instance()->sig_showError(code, QString());
}

void CErrorMessager::showError(int code, const QString& folder) {
    emit instance()->sig_showError(code, folder);
}

void CErrorMessager::release() {
    delete m_instance;
    // Cleared so that a later instance() builds a new messager instead of returning the deleted
    // one.
    m_instance = nullptr;
}

namespace {

QString errorTablePath() {
    // The language object's folder comes first; the general resource folder serves only while that
    // one is empty.
    QString folder = CInitLanguage::instance()->resourcePath();
    if (folder.isEmpty()) {
        folder = resourceFolder();
    }
    return folder + QStringLiteral("/errors.ini");
}

}  // namespace

CErrorMessager::CErrorMessager() : m_errorTable(new CIniSettings(errorTablePath())) {
    using Typed = void (CErrorMessager::*)(const QString&, const QString&, int);
    using Plain = void (CErrorMessager::*)(const QString&, const QString&);
    // Signal and slot are both overloaded, so the casts choose which pair is connected.
    connect(this, static_cast<Typed>(&CErrorMessager::sig_showMessageBox), this,
            static_cast<Typed>(&CErrorMessager::onShowMessageBox));
    connect(this, static_cast<Plain>(&CErrorMessager::sig_showMessageBox), this,
            static_cast<Plain>(&CErrorMessager::onShowMessageBox));
    connect(this, &CErrorMessager::sig_showError, this, &CErrorMessager::onShowError);
}

CErrorMessager::~CErrorMessager() {
    delete m_errorTable;
}

void CErrorMessager::showMessageBox(const QString& title, const QString& text, int type) {
    emit sig_showMessageBox(title, text, type);
}

QString CErrorMessager::errorText(int code) const {
    const QString key = QString::number(code);
    // A code without an entry falls back to its own digits: 42 is then looked up as "42".
    const QString text = m_errorTable->value(key).toString();
    return CInitLanguage::instance()->getString(text.isEmpty() ? key : text);
}

void CErrorMessager::onShowMessageBox(const QString& title, const QString& text, int type) {
    const CInitLanguage* language = CInitLanguage::instance();
    // Keys are translated when the box opens, not when it was requested.
    showModalBox(modalBoxKindFromType(type), language->getString(title), language->getString(text));
}

void CErrorMessager::onShowMessageBox(const QString& title, const QString& text) {
    onShowMessageBox(title, text, 0);
}

void CErrorMessager::onShowError(int code, const QString& folder) {
    // An empty folder means no folder was given, so the text stands alone; otherwise the folder is
    // examined now, on showing.
    showModalBox(ModalBoxKind::Critical,
                 CInitLanguage::instance()->getString(QStringLiteral("System.Prompt")),
                 folder.isEmpty() ? errorText(code) : withFolderRefusal(errorText(code), folder));
}
