#pragma once
// The render surface inside every video window: it owns the render frame (whose native handle
// names the window), draws the status text and still picture, and turns mouse input into the
// window's interactions: activation click, right click, double click, region drag and PTZ
// direction commands by cursor position. It can float as a top-level window. The surface of
// the active window carries the shared side bar (when there is one). GUI thread only.

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <memory>

class CPictureDecoder;
class CRenderFrame;

// PTZ direction codes of the surface (0 centre, 1 up, 2 down, 3 left, 4 right, 5 left-up,
// 6 left-down, 7 right-up, 8 right-down) for a cursor offset from the centre (y grows
// downwards), with the dead zone around the centre.
int ptzDirectionAt(int dx, int dy, int deadZoneX, int deadZoneY);

// Mouse modes of setSelectMode.
enum SurfaceSelectMode { kSelectNormal = 0, kSelectPtz = 1, kSelectRegion = 2 };

class QSubWidget : public QFrame {
    Q_OBJECT
public:
    // Hide-timer period of the side bar (settable, for all surfaces).
    static constexpr int kSideBarHideMs = 2000;
    static void setSideBarHideMs(int ms);
    static int sideBarHideMs();
    // Period of the rectangle reports of a region drag.
    static constexpr int kDragTickMs = 10;
    // A region smaller than this in both directions is not reported.
    static constexpr int kMinRegionPx = 5;

    QSubWidget(QWidget* owner, int number);
    ~QSubWidget() override;

    void* getHWND() const { return m_handle; }
    CRenderFrame* renderFrame() const { return m_renderFrame; }
    bool isFloating() const { return m_floating; }
    bool isActive() const { return m_active; }
    int number() const { return m_number; }
    void setSideBarEnabled(bool enabled) { m_sideBarEnabled = enabled; }
    bool isSideBarEnabled() const { return m_sideBarEnabled; }
    // 0: normal; 1: PTZ mode; any other value: region mode.
    void setSelectMode(int mode);
    bool isPtzMode() const { return m_ptzMode; }
    bool isRegionMode() const { return m_regionMode; }
    QString message() const { return m_message; }
    void setMessage(const QString& text);
    // Shows the image file in place of the video once it is decoded off this thread (PNG, JPEG,
    // BMP or GIF by content, whatever its name, within picturefile::kMaxPicturePixels), else
    // pictureRefused follows: 0 started, -2 empty name, -1 no thread could be started (nothing
    // follows). A later showPicture or stopPicture, or the surface's end, gives the decode up:
    // nothing of it is shown or told after that. A picture replaced, stopped or left with the
    // surface is freed off this thread.
    int showPicture(const QString& file);
    void stopPicture();
    bool hasPicture() const { return m_picture != nullptr; }
    // The region outline drawn above the video, in surface pixels (null: none).
    void setRegionOutline(const QRect& outline);
    void reset();
    int heightForWidth(int width) const override;
    // The stored points of the last region drag (start, end).
    QPoint dragStart() const { return m_dragStart; }
    QPoint dragEnd() const { return m_dragEnd; }

public slots:
    void setFloating(bool floating);
    void setActive(bool active, bool showSideBar);
    void setActive(bool active) { setActive(active, false); }
    void onTimeOut();

signals:
    void action(QSubWidget* surface);
    void floatingChanged(bool floating);
    void sig_rightBtnClick();
    void DoubleClickVideoWidget(int number);
    void sig_sendPtzCommand(int command, int parameter);
    void sig_RectanglePoint(void* hwnd, QPoint start, QPoint end);
    void sig_selectRegion(void* hwnd, QPoint start, QPoint end, int width, int height);
    // The picture given to showPicture could not be shown (no PNG, JPEG, BMP or GIF by its
    // content, over the pixel bound, unreadable).
    void pictureRefused(void* hwnd);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A left press whose release the surface can no longer see (its window blocked by a modal
    // box, hidden or deactivated, the surface hidden or disabled) ends here as a release would:
    // a PTZ move is stopped and a region drag dropped. The real release that may follow does
    // nothing.
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void endLostPress();
    // Ends the held left press, as its release or the loss of its release does: the region
    // drag's ticks stop and a PTZ move is stopped. True when a region drag is left for the
    // caller to end (a release reports it, a lost press drops it).
    bool endPress();
    // Drops the region drag's points and clears its outline.
    void clearRegionDrag();
    void watchHeldWindow(bool on);
    bool drivesSideBar() const;
    void ptzMove(const QPoint& position);
    void showDirectionCursor(int direction);

    QString m_message;
    std::unique_ptr<QImage> m_picture;
    CPictureDecoder* m_pictureDecoder = nullptr;  // decodes the pictures shown, off this thread
    quint64 m_pictureLoads = 0;                   // the pictures given to showPicture
    QByteArray m_pictureKey;                      // the decode whose picture is wanted; empty: none
    void onPictureDecoded(const QByteArray& key, const QImage& image, int result);
    // Drops the picture shown; its pixels are freed off this thread.
    void dropPicture();
    CRenderFrame* m_renderFrame = nullptr;
    bool m_floating = false;
    bool m_sideBarEnabled = true;
    int m_dragTimer = 0;
    QTimer m_hideTimer;
    int m_number = 0;
    void* m_handle = nullptr;
    bool m_ptzMode = false;
    bool m_regionMode = false;
    bool m_leftHeld = false;
    QPointer<QWidget> m_heldWindow;  // the window watched while the left button is held
    int m_centreX = 0;
    int m_centreY = 0;
    int m_deadZoneX = 0;
    int m_deadZoneY = 0;
    bool m_active = false;
    int m_currentDirection = 0;
    int m_runningDirection = 0;
    QPoint m_dragEnd;
    QPoint m_dragStart;
};
