#pragma once
// The main window's two small parts: its title bar (the window buttons plus a fourth that
// switches multi-screen mode) and the logo that drags the window. GUI thread.

#include <QLabel>
#include <QPoint>

#include "client/widgets/TitleBar.h"

class QToolButton;

class CMainTitleBar : public CTitleBar {
    Q_OBJECT

public:
    explicit CMainTitleBar(QWidget* window);
    ~CMainTitleBar() override;

    // The skin folder is not used: the buttons' icons are compiled in.
    void setSkinPath(const QString& skinFolder) override;
    void setMinButtonEnabled(bool enabled);
    void setMaxButtonEnabled(bool enabled);
    QToolButton* convertButton() const { return m_convertButton; }

signals:
    void sig_convert();

public slots:
    void onClose() override;
    // Toggles between the saved normal geometry and the available area of the window's screen.
    void onMaxNormal(bool checked) override;
    void onMaxNormal() { onMaxNormal(false); }
    void onMinimal() override;
    void onConvert();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_convertButton;
};

// A picture that moves the window while it is dragged with any mouse button.
class CMainLogo : public QLabel {
public:
    explicit CMainLogo(QWidget* window);
    ~CMainLogo() override;
};
