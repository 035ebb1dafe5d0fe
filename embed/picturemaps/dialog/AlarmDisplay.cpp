// An alarm pop-up: its window on the grid, and the channel it plays.

#include "embed/picturemaps/dialog/AlarmDisplay.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "client/controller/Client.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/wall/RenderFrame.h"
#include "client/widgets/DialogFrame.h"
#include "client/widgets/TitleBar.h"
#include "embed/picturemaps/dialog/AlarmPopupRules.h"

namespace {

// The geometry of the screen that shows the widget (the primary screen when it has none).
QRect screenOf(const QWidget* widget) {
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    // With no screen at all the rectangle is empty at (0, 0), which placement() still accepts: its
    // width of 0 gives one column, so pop-ups stack from the origin.
    return screen ? screen->geometry() : QRect();
}

}  // namespace

CDisplay::CDisplay(int number, QWidget* parent) : QWidget(parent), m_number(number) {
    DialogFrameStyle style;
    style.margin = 1;
    const DialogFrame frame = frameDialog(this, QString(), style);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("CDisplay{background:black;}"));
    QVBoxLayout* column = frame.column;
    m_title = frame.title;
    m_video = new CRenderFrame(this);
    m_video->setStyleSheet(QStringLiteral("background:rgb(77,82,86);"));
    column->addWidget(m_video);
    resize(alarmpopups::kPopupWidth, alarmpopups::kPopupHeight);
    move(alarmpopups::placement(screenOf(parent), number));
    connect(m_title, &CDialogTitle::closed, this, &CDisplay::onClosed);
}

// The client may already be gone when the dialog is torn down, so it is asked for with existing()
// and skipped when null. The close has to happen here, while m_video is still alive: the child
// widgets go later, in the QWidget destructor.
CDisplay::~CDisplay() {
    if (CClient* client = CClient::existing()) {
        client->onCloseVideo(videoWindow());
    }
}

// This handle is the key under which the client opens and closes the video, so play(), stop() and
// the destructor must pass the same one.
HWND CDisplay::videoWindow() const {
    return static_cast<HWND>(m_video->handle());
}

void CDisplay::play(const QString& id) {
    CClient* client = CClient::instance();
    m_title->setTitle(getDeviceChannelName(id));
    const LiveStream stream =
        client->localSettings()->useAccessory ? LiveStream::Sub : LiveStream::Main;
    client->onOpenVideo(videoWindow(), id, codeOf(stream), codeOf(LiveOpenKind::Preview),
                        QString());
    // From here the pop-up counts as busy. The dialog compares this id with the channel of later
    // alarms, so it must be the id that was opened; for an external input that is the camera's id.
    m_channel = id;
    show();
}

void CDisplay::stop() {
    CClient::instance()->onCloseVideo(videoWindow());
    // An empty id is what marks the pop-up free for choosePopup(). The window is not hidden here;
    // a caller that wants it gone hides it as well.
    m_channel.clear();
}

void CDisplay::stopIfPlaying(const QString& id) {
    if (isPlaying(id)) {
        stop();
    }
}

void CDisplay::onClosed() {
    stop();
}
