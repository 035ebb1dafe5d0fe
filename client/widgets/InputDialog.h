#pragma once
// CInputDialog: a one-line input dialog for texts that become file names.

#include <QDialog>
#include <QLineEdit>

namespace Ui {
class CInputDialog;
}
class CDialogTitle;

// One-line text input dialog that refuses, as they are typed, the characters not allowed in
// file names (" * / : < > ? \ |) and does not accept an empty text. It carries the title strip
// of the client's dialogs.
class CInputDialog : public QDialog {
    Q_OBJECT
public:
    explicit CInputDialog(QWidget* parent = nullptr);
    ~CInputDialog() override;

    // Runs the dialog modally; `accepted` tells whether it was accepted. The field's text is
    // returned in either case.
    static QString getText(QWidget* parent, const QString& title, const QString& prompt,
                           QLineEdit::EchoMode mode, const QString& text, bool* accepted);

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::CInputDialog* m_ui;
    CDialogTitle* m_title;  // the title strip over the form
};
