#pragma once
// The base of every video window on the wall: a title strip above a render surface, a window
// number, an active flag drawn as a green border, and the native handle of the surface's render
// frame, by which the whole system names the window. It relays what the surface reports as
// signals that carry the handle, connected to its owner (the wall). GUI thread only.

#include <QFrame>
#include <QMetaType>
#include <QString>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class QSubWidget;
class CRenderFrame;

// Tool button of a window (sent with sig_OnBtnClick and sig_setBtnCheck).
enum Btn_type_EX {
    BTN_STOP = 0,
    BTN_RECORD = 1,
    BTN_CAPTURE = 2,
    BTN_AUDIO = 3,
    BTN_OPEN = 4,
    BTN_PLAY = 5,
    BTN_QUICK = 6,
    BTN_SLOW = 7,
    BTN_CONFIG = 8
};

// Message to a window (sent with sig_wndMesInfo as type, value, text).
enum WndMessage_type { MSG_POSITION = 0, MSG_SPEED = 1, MSG_TITLE = 3, MSG_TEXT = 4 };

Q_DECLARE_METATYPE(Btn_type_EX)
Q_DECLARE_METATYPE(WndMessage_type)

class CVideoWidget : public QFrame {
    Q_OBJECT
public:
    // The colour of the active window's border.
    static QColor activeBorderColor() { return QColor(70, 255, 40); }

    CVideoWidget(QWidget* owner, int number);

    void* getHWND() const { return m_handle; }
    int number() const { return m_number; }
    bool isActive() const { return m_active; }
    CRenderFrame* renderFrame() const;
    QSubWidget* surface() const { return m_surface; }
    QString titleText() const;
    QWidget* titleStrip() const { return m_titleStrip; }

    virtual void setActive(bool active, bool showSideBar);
    virtual void setSurfaceAcceptDrops(bool accept);
    virtual void installSurfaceEventFilter(QObject* filter);

    int showPicture(const QString& file);
    void stopPicture();
    void setSelectMode(int mode);
    void repaintSurface();
    bool isSurfaceFloating() const;
    void setTitleVisible(bool visible);

signals:
    void sig_activWnd(void* hwnd);
    void sig_OnMouseRightBtnClick(void* hwnd);
    void sig_OnBtnClick(void* hwnd, Btn_type_EX button);
    void sig_dbWndclick(void* hwnd);
    void sig_setBtnCheck(Btn_type_EX button, bool checked);
    void sig_resetWnd();
    void sig_wndMesInfo(WndMessage_type type, int value, QString text);
    void sig_sendPtzCommand(void* hwnd, int command, int parameter);
    void sig_RectanglePoint(void* hwnd, QPoint first, QPoint second);
    void floatingChanged(void* hwnd, bool floating);

public slots:
    void setSubFloating(bool floating);
    void slot_onMousePress(QSubWidget* surface);
    void slot_OnMouseRightClick();
    void slot_dbVideoWidget();
    void slot_sendPtzCommand(int command, int parameter);
    void slot_RectanglePoint(QPoint first, QPoint second);
    void slot_OnFloatingChanged(bool floating);
    virtual void slot_setBtnCheck(Btn_type_EX button, bool checked);
    virtual void slot_resetWnd();
    virtual void slot_wndMesInfo(WndMessage_type type, int value, QString text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QHBoxLayout* titleLayout() const { return m_titleLayout; }

private:
    QVBoxLayout* m_mainLayout = nullptr;
    QHBoxLayout* m_titleLayout = nullptr;
    QVBoxLayout* m_surfaceBox = nullptr;
    QWidget* m_titleStrip = nullptr;
    QLabel* m_titleLabel = nullptr;
    QSubWidget* m_surface = nullptr;
    int m_number = 0;
    bool m_active = false;
    void* m_handle = nullptr;
};
