// The tour runner's window operations on the live wall, through the registry and CClient.

#include "client/controller/ProjectCommandHandler.h"

#include "client/controller/Client.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/Trace.h"
#include "client/foundation/WireText.h"
#include "common/xml/MonitorScheme.h"

namespace {

// Null when the wall has no window at the index; a window not seen before gets its record here.
CPlayWndInfo* liveWindow(int index) {
    return CPlayWndManager::instance()->getWndInfoByIndex(index);
}

QString entryId(const MonitorChannel& channel) {
    // The size of the field is passed as the limit, so reading is bounded by the array.
    return fromGb18030(channel.id, static_cast<int>(sizeof channel.id));
}

// The stream to open: any value but main, as read from the server, stands for the sub stream.
int streamOf(const MonitorChannel& channel) {
    return channel.subStream == codeOf(LiveStream::Main) ? codeOf(LiveStream::Main)
                                                         : codeOf(LiveStream::Sub);
}

}  // namespace

CProjectCommandHandler* CProjectCommandHandler::instance() {
    static CProjectCommandHandler* const handler = new CProjectCommandHandler;
    return handler;
}

CProjectCommandHandler::CProjectCommandHandler() : m_runner(this) {}

// An index without a window counts as occupied. A window playing for the tour itself (`playing` 1
// with the tour's open type) counts as free, while any other nonzero `playing` is occupied.
bool CProjectCommandHandler::isWindowOccupied(int index) {
    const CPlayWndInfo* info = liveWindow(index);
    if (!info) {
        return true;
    }
    if (info->playing == 0) {
        return false;
    }
    return !(info->playing == 1 && info->openType == kTourOpenType);
}

int CProjectCommandHandler::closeWindows(int count) {
    // Closes indexes 0 to count - 1, whoever opened them; a count of zero or less closes nothing.
    for (int i = 0; i < count; ++i) {
        CClient::instance()->closeVideoByIndex(i);
    }
    return 0;
}

QByteArray CProjectCommandHandler::getWindowChannel(int index) {
    const CPlayWndInfo* info = liveWindow(index);
    return info ? toGb18030(info->channelId) : QByteArray();
}

int CProjectCommandHandler::openChannel(const MonitorChannel& channel, int index) {
    const CPlayWndInfo* info = liveWindow(index);
    if (!info) {
        return 0;
    }
    const QString id = entryId(channel);
    const int stream = streamOf(channel);
    // A window already holding this channel and stream is left running. The same channel on the
    // other stream is opened again.
    if (info->channelId == id && info->stream == stream) {
        return 0;
    }
    qCDebug(lcClient, "the open window is %d   channel %s,", index, qUtf8Printable(id));
    CClient::instance()->openVideoByIndex(index, id, stream, kTourOpenType);
    return 0;
}

// The window is left open only when three things hold together: it is playing, it was not opened
// by the tour, and it shows the named channel. In other cases it is closed by its index.
int CProjectCommandHandler::closeChannel(const QByteArray& channelId, int index) {
    const CPlayWndInfo* info = liveWindow(index);
    if (!info) {
        return 0;
    }
    const bool openedByOthers = info->playing == 1 && info->openType != kTourOpenType &&
                                info->channelId == fromGb18030(channelId);
    if (!openedByOthers) {
        CClient::instance()->closeVideoByIndex(index);
    }
    return 0;
}
