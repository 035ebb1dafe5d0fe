#pragma once
// CLocalConfigPanel: the page on which the operator edits the local settings.

#include <QFrame>

#include "client/controller/settings/LocalSettings.h"
#include "ui_CLocalConfigPanel.h"

// The page on which the operator edits the client's local settings: interface language, start
// with the desktop session, the live-view options, the picture and record folders and the
// length of local record files. It keeps no settings of its own: it shows and edits the
// controller's LocalSettings record, asks the controller to write them with the autostart entry
// (off the GUI thread: Apply is off until the outcome, which it then tells, a failure too), and
// after a language change tells that it applies at the next start.
class CLocalConfigPanel : public QFrame, public Ui::CLocalConfigPanel {
    Q_OBJECT
public:
    // Room a folder leaves for the names of the files it holds, in bytes: a download's
    // "_<14 digits>_<14 digits>.part" with its separator, and the device and channel names.
    static constexpr int kFileNameRoom = 100;
    // Longest folder the page takes, in bytes of its local 8-bit name: with a file name it stays
    // within the 255 bytes of a path that the SDK takes.
    static constexpr int kMaxFolderBytes = 255 - kFileNameRoom;
    static constexpr int kMaxRecordMinutes = kRecordSizeMaxSeconds / 60;

    explicit CLocalConfigPanel(QWidget* parent);
    ~CLocalConfigPanel() override;

public slots:
    void initSettings();
    void applySettings();
    void on_m_btnPicturePreview_clicked();
    void on_m_btnHandlePreview_clicked();
    void onSingalMulty(bool checked);
    // The outcome of the save Apply started (CClientSettings::localSettingsSaved).
    void savedSettings(bool saved, bool autoStartSet);

public:
    // Whether a save Apply started runs (Apply is off meanwhile).
    bool saving() const { return m_saving; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initText();
    // Asks for a folder; refuses one longer than kMaxFolderBytes with the message of the key.
    void browseFolder(QLineEdit* box, const char* tooLongKey);

    bool m_saving = false;           // a save Apply started has not answered yet
    bool m_languageChanged = false;  // that save changes the language
};
