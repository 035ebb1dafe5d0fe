#pragma once
// The alarm-information pop-up that slides in at the bottom right of the screen.

#include <QDialog>

class QPropertyAnimation;
class CDialogTitle;

namespace Ui {
class Dialog;
}

// Alarm-information pop-up: slides in at the bottom right of the screen and scrolls its lines
// in a rolling frame. Escape does not close it.
class Dialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 2000;

    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    void addText(const QString& line);
    CDialogTitle* titleBar() const { return m_title; }
    QPropertyAnimation* slideAnimation() const { return m_animation; }
    // Where the pop-up rests once it has slid in, and where it starts and ends out of sight.
    QPoint shownPosition() const;
    QPoint hiddenPosition() const;

public slots:
    void closeAnimation();
    void clearAll();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void slide(const QPoint& from, const QPoint& to);
    QRect availableArea() const;

    Ui::Dialog* m_ui;
    CDialogTitle* m_title;
    QPropertyAnimation* m_animation = nullptr;
};
