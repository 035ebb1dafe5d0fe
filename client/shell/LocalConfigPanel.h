#pragma once
// CLocalConfigPanel: the page on which the operator edits the local settings.

#include <QFrame>

#include "ui_CLocalConfigPanel.h"

// The page on which the operator edits the client's local settings: interface language, start
// with the desktop session, the live-view options, the picture and record folders and the
// length of local record files. It keeps no settings of its own: it shows and edits the
// controller's LocalSettings record, asks the controller to write them, maintains the autostart
// entry, and after a language change offers to restart the program (exit code 773).
class CLocalConfigPanel : public QFrame, public Ui::CLocalConfigPanel {
    Q_OBJECT
public:
    // Longest folder the page takes, in characters: the stored paths leave room for 40
    // characters of file name in 256.
    static constexpr int kMaxFolderLength = 256 - 40;
    static constexpr int kMaxRecordMinutes = 120;

    explicit CLocalConfigPanel(QWidget* parent);
    ~CLocalConfigPanel() override;

public slots:
    void initSettings();
    void applySettings();
    void on_m_btnPicturePreview_clicked();
    void on_m_btnHandlePreview_clicked();
    void onSingalMulty(bool checked);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initText();
    // Asks for a folder; refuses one longer than kMaxFolderLength with the message of the key.
    void browseFolder(QLineEdit* box, const char* tooLongKey);
    void updateAutoStart();
};
