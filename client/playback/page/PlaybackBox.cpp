// The playback box: its windows, the plays it starts, the feeds of its time panel, what it shows
// of the controller's playback reports.

#include "client/playback/page/PlaybackBox.h"
#include "client/controller/ClientCodes.h"

#include <QFile>
#include <QVBoxLayout>

#include <cstdio>

#include "client/controller/Client.h"
#include "client/controller/ResultTexts.h"
#include "client/controller/playback/Playback.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/PictureFile.h"
#include "client/playback/PlayBackBar.h"
#include "client/playback/TimePanel.h"
#include "client/wall/VideoWnd.h"

namespace playbackpage {

QString failureText(int code) {
    return resulttext::text(ResultTextUse::Playback, code);
}

}  // namespace playbackpage

CPlaybackBox::CPlaybackBox(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PlaybackBox"));
    buildWindows();
    connectWindows();
    connectController();
}

CPlaybackBox::~CPlaybackBox() {
    // The windows' native surfaces go with the children, after this: the controller ends their
    // playbacks then and reports it, which must no longer reach this box or its wall.
    if (CClient* c = CClient::existing()) {
        c->disconnect(this);
    }
    CPlayWndManager* windows = CPlayWndManager::existing();
    if (windows) {
        windows->activePlaybackWindow = nullptr;
        windows->playbackMultiPlayed = false;
    }
}

void CPlaybackBox::buildWindows() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_wall = new CVideoWnd(this);
    m_wall->InitWnd(CVideoWnd::kPlaybackWindows, kWindows, true);
    m_wall->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_wall->SetShowWndNum(kWindows, 0, false);
    column->addWidget(m_wall);
    for (int i = 0; i < kWindows; ++i) {
        registry()->getPlaybackWndInfo(windowAt(i))->index = i;
    }
    m_bar = new CPlayBackBar(this);
    column->addWidget(m_bar);
    m_timePanel = new CTimePanel(this);
    m_timePanel->setObjectName(QStringLiteral("TimeLine"));
    m_timePanel->setMinimumHeight(130);
    column->addWidget(m_timePanel);
}

void CPlaybackBox::connectWindows() {
    connect(m_bar, qOverload<int>(&CPlayBackBar::commanded), this,
            qOverload<int>(&CPlaybackBox::onCommanded));
    connect(m_bar, qOverload<int, int>(&CPlayBackBar::commanded), this,
            qOverload<int, int>(&CPlaybackBox::onCommanded));
    connect(m_wall, &CVideoWnd::sig_activeWnd, this, &CPlaybackBox::onActiveWnd);
    connect(m_wall, &CVideoWnd::sig_OnRightMouseClick, this, &CPlaybackBox::onRightClicked);
    connect(m_wall, &CVideoWnd::sig_SelectRegion, this, &CPlaybackBox::onLocalRange);
    connect(m_wall, &CVideoWnd::sig_RectanglePoint, this, &CPlaybackBox::onRectanglePoint);
    connect(m_wall, &CVideoWnd::pictureRefused, this,
            [this](void* window) { onPictureRefused(static_cast<HWND>(window)); });
    connect(m_wall, &CVideoWnd::activeWnd, m_timePanel, &CTimePanel::setCurrentRow);
    connect(m_timePanel, &CTimePanel::currentRowChanged, m_wall,
            qOverload<int, bool>(&CVideoWnd::SetActiveWnd));
    connect(m_timePanel, &CTimePanel::currentTimeChanged, this, &CPlaybackBox::onSetPlayPos);
}

void CPlaybackBox::connectController() {
    qRegisterMetaType<HWND>("HWND");
    CClient* c = client();
    connect(c, &CClient::playProcess, this, &CPlaybackBox::onPlayBackProcess);
    connect(c, &CClient::clearTimes, this, qOverload<int>(&CPlaybackBox::clearTimes));
    connect(c, &CClient::playPicture, this, &CPlaybackBox::onPlayPicture);
    connect(c, &CClient::stopPicture, this, &CPlaybackBox::onStopPicture);
    connect(c, &CClient::playbackPlayed, this, &CPlaybackBox::onPlayPlayed);
    connect(c->playback(), &CPlayback::startRequested, this, &CPlaybackBox::showRequesting);
    connect(c->playback(), &CPlayback::startAnswered, this, &CPlaybackBox::onStartAnswered);
    connect(c->playback(), &CPlayback::playReleased, this, &CPlaybackBox::onPlayReleased);
    // A play by time marks its window's row with the record ranges read for it.
    connect(c->playback(), &CPlayback::rangesLoaded, this,
            [](HWND, int windowIndex) { client()->emitPlayTimes(windowIndex); });
    connect(c, &CClient::playBackFiled, this, &CPlaybackBox::onPlayFailed);
    connect(c, qOverload<QDateTime, QDateTime, int>(&CClient::recordTimes), this,
            &CPlaybackBox::updateTimes);
    connect(c, &CClient::playTimes, this, &CPlaybackBox::onPlayTimes);
}

CPlayWndManager* CPlaybackBox::registry() {
    return CPlayWndManager::instance();
}

CClient* CPlaybackBox::client() {
    return CClient::instance();
}

CPlayWndInfo* CPlaybackBox::recordOf(void* window) const {
    if (!window) {
        return nullptr;
    }
    return registry()->playbackWindows().value(static_cast<HWND>(window));
}

HWND CPlaybackBox::activeWindow() const {
    return static_cast<HWND>(m_wall->GetActiveWnd());
}

HWND CPlaybackBox::windowAt(int index) const {
    return static_cast<HWND>(m_wall->GetWndHandle(index));
}

QList<CPlayWndInfo*> CPlaybackBox::playingRecords() const {
    QList<CPlayWndInfo*> records;
    const int count = qMin(m_wall->GetWndCount(), kWindows);
    for (int i = 0; i < count; ++i) {
        CPlayWndInfo* info = recordOf(windowAt(i));
        if (info && info->playHandle != 0) {
            records << info;
        }
    }
    return records;
}

// ---- Playing ----

void CPlaybackBox::playRangesInEach(const QStringList& channelIds, const QList<Range>& ranges,
                                    int source) {
    onCloseAll();
    int n = 0;
    for (const QString& id : channelIds) {
        if (id.isEmpty() || n >= kWindows) {
            continue;
        }
        HWND window = windowAt(n);
        m_wall->ShowWndMessage(window, QString());
        // Every channel plays the ticked ranges as recordings.
        client()->playbackByFile(window, id, ranges, codeOf(PlayKind::Together), source, 0);
        ++n;
    }
    if (n > 0) {
        registry()->playbackMultiPlayed = true;
    }
}

void CPlaybackBox::playRangesInActive(const QString& channelId, const QList<Range>& ranges,
                                      int source, int recordType) {
    HWND window = activeWindow();
    m_wall->ShowWndMessage(window, QString());
    if (registry()->playbackMultiPlayed) {
        onCloseAll();
        registry()->playbackMultiPlayed = false;
    }
    CPlayWndInfo* info = registry()->getPlaybackWndInfo(window);
    if (info) {
        info->index = m_wall->GetWndIndex(window);
        if (info->state != 0) {
            onClosePlay(window);
        }
    }
    client()->playbackByFile(window, channelId, ranges, codeOf(PlayKind::ByFile), source,
                             recordType);
    m_wall->ActiveNext(true);
}

void CPlaybackBox::playTimeInEach(const QStringList& channelIds, const QDateTime& begin,
                                  const QDateTime& end, int source, int recordType) {
    onCloseAll();
    int n = 0;
    for (const QString& id : channelIds) {
        if (n >= kWindows) {
            break;
        }
        HWND window = windowAt(n);
        m_wall->ShowWndMessage(window, QString());
        if (id.isEmpty()) {
            return;
        }
        client()->playbackByTime(window, id, codeOf(PlayKind::ByTime), source, recordType, begin,
                                 end);
        showRequesting(window);
        ++n;
    }
    if (n > 0) {
        registry()->playbackMultiPlayed = true;
    }
}

void CPlaybackBox::playTimeInActive(const QString& channelId, const QDateTime& begin,
                                    const QDateTime& end, int source, int recordType) {
    HWND window = activeWindow();
    m_wall->ShowWndMessage(window, QString());
    CPlayWndInfo* info = recordOf(window);
    if (info && info->state != 0) {
        onClosePlay(window);
    }
    if (channelId.isEmpty()) {
        return;
    }
    client()->playbackByTime(window, channelId, codeOf(PlayKind::ByTime), source, recordType, begin,
                             end);
    showRequesting(window);
    m_wall->ActiveNext(true);
}

// ---- Closing ----

void CPlaybackBox::onClosePlay(HWND window) {
    if (!window) {
        window = activeWindow();
    }
    client()->closePlayback(window, false);
}

void CPlaybackBox::onClosePlay() {
    onClosePlay(nullptr);
}

void CPlaybackBox::onCloseAll() {
    for (int i = 0; i < kWindows; ++i) {
        onClosePlay(windowAt(i));
    }
}

void CPlaybackBox::closeActiveOrAll() {
    if (registry()->playbackMultiPlayed) {
        onCloseAll();
        registry()->playbackMultiPlayed = false;
    } else {
        onClosePlay();
    }
}

void CPlaybackBox::closeAllPlayback() {
    // Every window, also one that plays nothing yet: a start, a read of its time axis or the
    // start of its next range that still waits is forgotten, and its play stopped when it comes.
    for (int i = 0; i < kWindows; ++i) {
        client()->closePlayback(windowAt(i), false);
    }
    client()->closePlaybackSound(registry()->playbackSoundWindow);
}

// ---- Time panel feeds ----

void CPlaybackBox::onSetPlayPos(int index, QDateTime time) {
    if (registry()->playbackMultiPlayed) {
        const int count = qMin(m_wall->GetWndCount(), kWindows);
        for (int i = 0; i < count; ++i) {
            client()->setPlaybackPos(windowAt(i), time);
        }
    } else if (index >= 0 && index < kWindows) {
        client()->setPlaybackPos(windowAt(index), time);
    }
}

void CPlaybackBox::updateTimes(QDateTime begin, QDateTime end, int index) {
    m_timePanel->addTime(index, begin, end);
}

void CPlaybackBox::clearTimes(int index) {
    m_timePanel->clear(index);
}

void CPlaybackBox::clearTimes() {
    clearTimes(-1);
}

void CPlaybackBox::onPlayTimes(QDateTime begin, QDateTime end, int index) {
    m_timePanel->addHighlight(index, begin, end);
}

void CPlaybackBox::onPlayBackProcess(int index, QDateTime time) {
    m_timePanel->setCurrentTime(index, time);
}

// ---- Playback reports ----

void CPlaybackBox::onPlayPlayed(HWND) {
    CPlayWndInfo* info = recordOf(activeWindow());
    if (info && info->playHandle != 0) {
        m_bar->setControlsEnabled(true);
        m_bar->setVoiceState(info->sound != 0, info->speed);
    } else {
        m_bar->setControlsEnabled(false);
    }
}

void CPlaybackBox::showRequesting(HWND window) {
    if (client()->playback()->isStarting(window)) {
        m_wall->ShowWndMessage(window, uiText("Request channel"));
    }
}

void CPlaybackBox::onStartAnswered(HWND window) {
    const CPlayWndInfo* info = recordOf(window);
    if (!info || info->playHandle == 0) {
        return;
    }
    m_wall->ShowWndMessage(window, QString());
    // The play attached: the bar follows the active window's new play, a row its window's.
    if (window == activeWindow()) {
        onActiveWnd(window);
    } else {
        m_timePanel->setRowText(info->index, playbackpage::speedText(info->pbs.speedLevel));
    }
}

void CPlaybackBox::onPlayFailed(HWND window, int code) {
    if (!window) {
        window = activeWindow();
    }
    if (code == 0) {
        return;
    }
    m_wall->ShowWndMessage(window, playbackpage::failureText(code));
    // The play that failed shows its failure on a dark window, not on its last picture.
    m_wall->UpdateWnd(window);
}

void CPlaybackBox::onPlayBackClosed(HWND window) {
    const int index = m_wall->GetWndIndex(window);
    if (index >= 0) {
        m_timePanel->setRowText(index, QString());
    }
    m_wall->ShowWndMessage(window, QString());
    // An ended play leaves the window dark: its last picture would read as paused or live. A
    // play closed to start again at a sought time keeps it until the new play's pictures.
    const CPlayWndInfo* info = recordOf(window);
    if (!info || !info->restartPending) {
        m_wall->UpdateWnd(window);
    }
    if (window && window == registry()->activePlaybackWindow) {
        m_bar->setSpeedTip(QString());
        m_bar->setControlsEnabled(false);
    }
}

void CPlaybackBox::onPlayReleased(HWND window) {
    // Pictures of the closed play that were under way when it ended may have been drawn since.
    const CPlayWndInfo* info = recordOf(window);
    if (info && info->playHandle == 0 && info->pbs.kind != codeOf(PlayKind::Picture) &&
        !client()->playback()->isStarting(window)) {
        m_wall->UpdateWnd(window);
    }
}

// ---- Pictures ----

void CPlaybackBox::onPlayPicture(HWND window) {
    CPlayWndInfo* rec = recordOf(window);
    if (!rec) {
        return;
    }
    // Only a fetched file that reads as a picture is shown; anything else is the window's
    // failure to open the file, never an earlier picture. The file is first moved to the
    // window's own: the next fetch writes the fetched file afresh while this one is decoded.
    const QString fetched = pictureRecordFile();
    const QString file = shownPictureFile(rec->index);
    const bool moved = !fetched.isEmpty() && !file.isEmpty() &&
                       std::rename(QFile::encodeName(fetched).constData(),
                                   QFile::encodeName(file).constData()) == 0;
    if (!moved || m_wall->PlayPicture(window, file) < 0) {
        onPictureRefused(window);
        return;
    }
    m_wall->ShowWndMessage(window, QString());
    rec->playing = 2;
    rec->state = 1;
    rec->pbs.kind = codeOf(PlayKind::Picture);
    rec->pbs.state = 1;
}

// The picture could not be shown: a window that showed an earlier picture no longer does, and
// its record and row are reset too.
void CPlaybackBox::onPictureRefused(HWND window) {
    if (!recordOf(window)) {
        return;
    }
    onStopPicture(window);
    m_wall->ShowWndMessage(window, playbackpage::failureText(P_CLIENT_ERR_LOCAL_FILE));
}

void CPlaybackBox::onStopPicture(HWND window) {
    CPlayWndInfo* rec = recordOf(window);
    if (!rec) {
        return;
    }
    m_wall->StopPicture(window);
    rec->playing = 0;
    rec->state = 0;
    rec->pbs.kind = 0;
    rec->pbs.state = 0;
    client()->emitClearTimes(rec->index);
}
