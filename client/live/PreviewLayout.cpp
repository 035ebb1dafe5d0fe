// Collects the live wall's layout for "preview.xml", saves it, and applies a read one back.

#include "client/live/PreviewLayout.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/settings/LocalSettings.h"

#include <QFile>
#include <QPointer>

#include "client/controller/Client.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/FileWrite.h"
#include "client/foundation/InitLanguage.h"
#include "client/live/DisplayBox.h"
#include "client/live/PreviewFile.h"
#include "client/wall/VideoWnd.h"

static_assert(kPreviewMaxPages == CDisplayBox::kMaxWindows, "a page per window at most");

namespace {

PreviewWindow windowOf(const CPlayWndInfo& record, int index, CVideoWnd* map, int defaultFluency) {
    PreviewWindow w;
    w.wndNo = index;
    if (index == -1 && map) {
        w.isMap = true;
        w.wndNo = map->GetWndIndex(record.window);
    }
    // A window counting down to its reopen, or waiting for its device, is saved as opened: the
    // next start or re-login opens it again.
    KeptLiveChannel kept;
    if (record.keptLiveChannel(&kept)) {
        w.hasChannel = true;
        w.stream = kept.stream;
        w.channelId = kept.channelId;
        w.playStatus = kept.toReopen ? kPreviewOpened : record.state;
    }
    if (record.colorChanged) {
        w.hasColor = true;
        w.brightness = record.brightness;
        w.contrast = record.contrast;
        w.saturation = record.saturation;
        w.hue = record.hue;
    }
    // -1 (no mode pending) is not written: a read takes only the modes 0..6.
    if (record.fluency != defaultFluency && record.fluency >= 0 && record.fluency <= 6) {
        w.hasFluency = true;
        w.fluency = record.fluency;
    }
    return w;
}

}  // namespace

QString CPreviewLayout::defaultPath() {
    return CInitLanguage::instance()->appPath() + QStringLiteral("/preview.xml");
}

QString CPreviewLayout::pathFor(const QString& name) {
    return CInitLanguage::instance()->appPath() + QStringLiteral("/preview-%1.xml").arg(name);
}

CPreviewLayout::CPreviewLayout(PreviewWalls walls, const QString& path)
    : m_walls(walls), m_path(path) {}

CVideoWnd* CPreviewLayout::liveWall() const {
    return m_walls.display ? m_walls.display->wall() : nullptr;
}

bool CPreviewLayout::hasLiveWall() const {
    return liveWall() != nullptr;
}

bool CPreviewLayout::collect(PreviewLayout* layout) const {
    CVideoWnd* live = liveWall();
    if (!live) {
        return false;
    }
    CVideoWnd* map = m_walls.map;
    CPlayWndManager* registry = CPlayWndManager::instance();
    PreviewLayout out;
    out.plan = registry->runningPlanState == 1 && !registry->runningPlanName.isEmpty();
    out.planName = out.plan ? registry->runningPlanName : QString();
    const int defaultFluency = CClient::instance()->localSettings()->defaultFluency;
    const QMap<HWND, CPlayWndInfo*>& windows = registry->liveWindows();
    int lastKeptPage = 0;
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it) {
        const CPlayWndInfo* record = it.value();
        KeptLiveChannel kept;
        if (!record || !(record->keptLiveChannel(&kept) || record->colorChanged)) {
            continue;
        }
        const int index = live->GetWndIndex(it.key());
        const bool onMap = index == -1 && map && map->GetWndIndex(record->window) != -1;
        if (index == -1 && !onMap && m_walls.ownWindowsOnly) {
            continue;
        }
        out.windows << windowOf(*record, index, map, defaultFluency);
        if (index != -1) {
            int page = 0;
            int position = 0;
            live->GetWndPosition(it.key(), &page, &position);
            lastKeptPage = qMax(lastKeptPage, page);
        }
    }
    // Extra pages after the last one that keeps a window are empty: they are not kept, so that
    // a start does not bring back tabs of nothing.
    for (int page = 0; page <= lastKeptPage && page < live->GetPageCount(); ++page) {
        out.pageWindows << live->GetPageWndNum(page);
    }
    *layout = out;
    return true;
}

bool CPreviewLayout::save() const {
    PreviewLayout layout;
    if (!collect(&layout)) {
        return false;
    }
    const QByteArray text = writePreviewLayout(layout);
    return !text.isEmpty() && filewrite::replace(m_path, text);
}

bool CPreviewLayout::restore(bool force) const {
    CClient* client = CClient::instance();
    const bool open = force || client->localSettings()->resumeLastTask;
    if (!liveWall()) {
        return false;
    }
    QFile file(m_path);
    PreviewLayout layout;
    // One byte past the limit is enough to refuse a longer file.
    if (!file.open(QIODevice::ReadOnly) ||
        !readPreviewLayout(file.read(kPreviewMaxBytes + 1), &layout)) {
        return false;
    }
    apply(layout, open);
    return true;
}

void CPreviewLayout::apply(const PreviewLayout& layout, bool openChannels) const {
    CVideoWnd* live = liveWall();
    if (!live) {
        return;
    }
    const QPointer<CDisplayBox> display = m_walls.display;
    CVideoWnd* map = m_walls.map;
    CPlayWndManager* registry = CPlayWndManager::instance();
    CClient* client = CClient::instance();
    // Pages are added in order; the first one the wall cannot take (its windows do not fit, or
    // a count of 0 for a page it does not have) ends them.
    for (int page = 0; page < layout.pageWindows.size(); ++page) {
        if (layout.pageWindows[page] != 0) {
            live->SetShowWndNum(layout.pageWindows[page], page, true);
        }
        if (live->GetPageCount() <= page) {
            break;
        }
    }
    registry->planWindowCount = live->GetPageWndNum(0);
    for (const PreviewWindow& w : layout.windows) {
        CVideoWnd* wall = w.isMap && map ? map : live;
        const HWND window = static_cast<HWND>(wall->GetWndHandle(w.wndNo));
        if (!window) {
            continue;
        }
        if (w.hasColor) {
            if (CPlayWndInfo* record = registry->getWndInfo(window)) {
                record->setColor(w.brightness, w.contrast, w.saturation, w.hue);
            }
        }
        if (w.hasFluency) {
            if (CPlayWndInfo* record = registry->getWndInfo(window)) {
                record->fluency = w.fluency;
            }
        }
        if (openChannels && w.reopens()) {
            client->onOpenVideo(window, w.channelId, w.stream, codeOf(LiveOpenKind::LivePage),
                                QString());
        }
    }
    if (!layout.complete) {
        return;
    }
    if (layout.plan) {
        client->onMonitorPlan(layout.planName);
    }
    // The reopened channels and the plan were only asked for; the box is there still.
    if (display) {
        display->onActiveWnd(registry->activeWindow);
    }
}
