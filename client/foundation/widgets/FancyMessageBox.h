#pragma once
// FancyMessageBox: the fading notice label that shows the client's passing notices.

#include <QLabel>
#include <QString>

#include <atomic>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

// The client's one transient notice: a small frameless label that fades in, stays and fades out
// by itself (3000 ms in all: in over the first 40 %, out over the last 10 %), then hides.
//
// The notice is created on the GUI thread at start (startFoundationWidgets()); instance()
// asserts that its first call comes from the GUI thread. showMessage() may be called from any
// thread: other threads only emit signal_message, whose queued delivery carries the text (before
// the notice exists, the GUI thread is asked to create it and show the text). A new notice
// replaces the text at once and restarts the fade from invisible.
class FancyMessageBox : public QLabel {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)

public:
    static FancyMessageBox* instance();
    static void release();
    static void showMessage(const QString& text);

    explicit FancyMessageBox(QWidget* parent = nullptr);
    explicit FancyMessageBox(const QString& text, QWidget* parent = nullptr);

    qreal opacity() const;
    void setOpacity(qreal opacity);

    // Fade length in milliseconds.
    static constexpr int kFadeMs = 3000;
    static constexpr int kHeight = 50;
    // How far above the bottom of the program's window the notice shows (at most).
    static constexpr int kOwnerBottomGap = 80;

signals:
    void signal_message(const QString& text);

public slots:
    void slot_message(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void init();
    void startFade();
    // Centred over the program's window (the active one, else the largest shown), near its
    // bottom: where the operator looks, not the screen's corner.
    void placeByOwner();

    QGraphicsOpacityEffect* m_opacityEffect = nullptr;
    QPropertyAnimation* m_fadeAnimation = nullptr;

    static std::atomic<FancyMessageBox*> m_instance;
};
