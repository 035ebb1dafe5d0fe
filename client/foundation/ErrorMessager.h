#pragma once
// Error and notice message boxes that any thread may request, shown on the GUI thread.

#include <QObject>
#include <QString>

class CIniSettings;

// The client's process-wide channel for showing an error or a notice in a message box from any
// thread. The messager lives on the GUI thread: a signal emitted on another thread is queued
// there, so every box opens on the GUI thread. SDK result codes are turned into texts through
// "errors.ini" (resource folder), whose values may be UI text keys.
//
// The messager is created on the GUI thread at start (startFoundationWidgets(), or the
// controller's first instance() call there); instance() asserts that its first call comes from
// the GUI thread. Afterwards any thread may emit the signals or call showMessageBox(). Boxes are
// modal: requests that arrive while one is open open their boxes on top of it, in arrival order. A
// request still queued when release() deletes the messager is dropped.
class CErrorMessager : public QObject {
    Q_OBJECT

public:
    static CErrorMessager* instance();
    static void release();

    ~CErrorMessager() override;

    // Emits sig_showMessageBox, so that the box opens on the GUI thread. Title and text are UI
    // text keys or plain texts. Types: 0 information, 1 warning, 2 critical, 3 question (OK
    // only), any other number information.
    void showMessageBox(const QString& title, const QString& text, int type = 0);

    // Shows the text of an SDK result code in an error box (sig_showError), from any thread.
    static void showError(int code);
    // The same for a file refused in the folder: when the folder takes no new file, the text is
    // followed by the folder and the cause (withFolderRefusal, asked when the box opens).
    static void showError(int code, const QString& folder);

    // The text shown for an SDK result code: the errors.ini value for the decimal code, looked
    // up as a UI text key; the bare number when errors.ini has no text for it.
    QString errorText(int code) const;

signals:
    void sig_showMessageBox(const QString& title, const QString& text, int type);
    void sig_showMessageBox(const QString& title, const QString& text);
    void sig_showError(int code, const QString& folder = QString());

public slots:
    void onShowMessageBox(const QString& title, const QString& text, int type);
    void onShowMessageBox(const QString& title, const QString& text);
    void onShowError(int code, const QString& folder);

private:
    CErrorMessager();

    CIniSettings* m_errorTable;  // owned

    static CErrorMessager* m_instance;
};
