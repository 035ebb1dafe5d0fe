#pragma once
// The modal e-mail notification settings dialog. Until the e-mail page exists it is an empty
// dialog with its title and one close button; the main window builds it with no parent, runs
// exec() and destroys it. GUI thread.

#include <QDialog>

class CEmailConfigDlg : public QDialog {
    Q_OBJECT

public:
    explicit CEmailConfigDlg(QWidget* parent = nullptr);
    ~CEmailConfigDlg() override;
};
