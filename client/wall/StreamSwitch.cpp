// The main/sub stream switch of an enlarged wall window: what it saves, reopens and gives back.
#include "client/wall/StreamSwitch.h"

#include <algorithm>

#include "client/controller/Client.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/settings/LocalSettings.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/wall/VideoWnd.h"

namespace streamswitch {

namespace {

CPlayWndManager* registry() {
    return CPlayWndManager::instance();
}

// Opens the channel in the window on that stream. The controller keeps a window that already
// shows the channel as it is (only the live page's kinds give up the channel for another
// stream): such a window lets go of it first.
void open(HWND window, const QString& channelId, int stream, int openType) {
    CClient* client = CClient::instance();
    const CPlayWndInfo* record = registry()->findWndInfo(window);
    if (record && record->playHandle != 0 && record->channelId == channelId &&
        record->stream != stream) {
        client->onCloseVideo(window);
    }
    client->onOpenVideo(window, channelId, stream, openType, QString());
}

// Whether a saved window may be reopened with that channel: it is free or still shows it. A
// window that shows another channel now was given to it by the operator: it stays.
bool stillFor(const SavedWindow& entry, const QString& channelId) {
    if (entry.channelId != channelId) {
        return false;
    }
    const CPlayWndInfo* record = registry()->findWndInfo(entry.window);
    return !record || record->playHandle == 0 || record->channelId == channelId;
}

}  // namespace

void onShowModeChanged(HWND window, int mode, const Rules& rules, SavedWindows& saved) {
    if (!window || (mode != kModeFilled && mode != kModeGrid)) {
        return;
    }
    const CPlayWndInfo* record = registry()->findWndInfo(window);
    const bool plays = record && record->playHandle != 0;
    if (mode == kModeGrid) {
        // The windows saved when this window came to fill its page belong to that one
        // enlargement: its return ends them even when there is nothing to give back, so that
        // they never come back after the operator has moved on. Reopening may show a refusal in
        // a loop of its own: the list is taken first.
        const QList<SavedWindow> back = saved.take(window);
        // The return also comes from a rebuild that ended the enlargement (a split change, a
        // page closed), after which this window may already play its saved stream, or play
        // nothing (it went to the pool, or its video was closed): the windows the enlargement
        // closed are given back all the same. Only a window of the wall's pool stays empty, and
        // the enlarged window itself once it plays nothing.
        QList<SavedWindow> given;
        for (const SavedWindow& entry : back) {
            if ((entry.window != window || plays) && !inPool(rules.pagedWall, entry.window)) {
                given.append(entry);
            }
        }
        giveBack(given, rules.openType);
        return;
    }
    if (!plays) {
        return;
    }
    const int main = codeOf(LiveStream::Main);
    if (!CClient::instance()->localSettings()->singleMulty || record->stream == main) {
        return;
    }
    const QString channelId = record->channelId;
    const QList<SavedWindow> windows = channelWindows(channelId, 0);
    saved[window] = windows;
    open(window, channelId, main, rules.openType);
    if (!rules.pagedWall) {
        return;
    }
    const int page = pageOf(rules.pagedWall, window);
    for (const SavedWindow& entry : windows) {
        if (entry.window != window && onOtherPage(rules.pagedWall, entry.window, page) &&
            stillFor(entry, channelId)) {
            open(entry.window, channelId, main, rules.openType);
        }
    }
}

void forgetWindow(SavedWindows& saved, HWND window) {
    for (QList<SavedWindow>& windows : saved) {
        windows.erase(
            std::remove_if(windows.begin(), windows.end(),
                           [window](const SavedWindow& entry) { return entry.window == window; }),
            windows.end());
    }
}

void giveBack(const QList<SavedWindow>& saved, int openType) {
    for (const SavedWindow& entry : saved) {
        const CPlayWndInfo* record = registry()->findWndInfo(entry.window);
        const bool already = record && record->playHandle != 0 &&
                             record->channelId == entry.channelId && record->stream == entry.stream;
        if (!already && stillFor(entry, entry.channelId)) {
            open(entry.window, entry.channelId, entry.stream, openType);
        }
    }
}

QList<SavedWindow> channelWindows(const QString& channelId, int stream) {
    QList<SavedWindow> windows;
    const CChannel* channel = registry()->getChannel(channelId);
    if (!channel) {
        return windows;
    }
    for (HWND window : channel->playHandles()) {
        const CPlayWndInfo* record = registry()->findWndInfo(window);
        if (record && record->playHandle != 0) {
            windows.append({window, stream ? stream : record->stream, channelId});
        }
    }
    return windows;
}

int pageOf(const CVideoWnd* wall, HWND window) {
    int page = -1;
    int pos = -1;
    wall->GetWndPosition(window, &page, &pos);
    return page;
}

bool inPool(const CVideoWnd* wall, HWND window) {
    return wall && wall->GetWidget(window) && wall->GetWndIndex(window) < 0;
}

bool onOtherPage(const CVideoWnd* wall, HWND window, int page) {
    const int at = pageOf(wall, window);
    return at < 0 || at != page;
}

}  // namespace streamswitch
