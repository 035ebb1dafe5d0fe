#include "client/playback/PlayBackPanel.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/controller/Client.h"
#include "client/controller/DeviceManager.h"
#include "client/controller/DeviceNodes.h"
#include "client/controller/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/PictureFile.h"
#include "client/foundation/Skin.h"
#include "client/live/VideoWnd.h"
#include "client/map/MapView.h"
#include "client/playback/PlayBackBar.h"
#include "client/playback/PlaybackOption.h"
#include "client/playback/SearchResultPanel.h"
#include "client/playback/TimePanel.h"
#include "client/widgets/ItemRoles.h"
#include "client/widgets/TitleBar.h"

namespace {

QString uiText(const char* key) {
    return CInitLanguage::instance()->getString(QLatin1String(key));
}

constexpr int kChannelNodeType = 3;   // a device node: its channel 0 is played
constexpr int kMapWidth = 300;        // the map window beside the page
constexpr int kOpenFileError = -212;  // the failure code of a file that cannot be opened
constexpr int kBeginRole = Qt::UserRole + 8;
constexpr int kEndRole = Qt::UserRole + 9;

// Playback commands of the controller.
enum PlaybackCommand : unsigned {
    kNormalSpeed = 0,
    kFaster = 1,
    kSlower = 2,
    kPause = 3,
    kResume = 4,
    kFrameBack = 5,
    kFrameForward = 6
};

// Window menu entries.
enum MenuCode {
    kCloseWindow = 1,
    kCloseAll = 2,
    kFloating = 3,
    kCapture = 4,
    kRecord = 5,
    kAudio = 6
};

// Shows the wait cursor until it goes out of scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool pausedState(int state) {
    return state == 2 || state == 4;
}

}  // namespace

namespace playbackpage {

QString failureText(int code) {
    static const struct {
        int code;
        const char* key;
    } kTexts[] = {{-51, "Tip.Not login"},
                  {-206, "Tip.Timeout!"},
                  {-207, "Tip.Login device failed"},
                  {-208, "Tip.Query failed"},
                  {-209, "Tip.No VOD"},
                  {-210, "Tip.No Record"},
                  {-211, "Tip.SS disconnected"},
                  {-212, "Tip.Open file error"},
                  {-213, "Tip.Write file error"},
                  {-214, "Tip.Abnormal finish"},
                  {-215, "Tip.SS server port may not mapping"},
                  {-216, "Tip.VIDEO_Rtsp_Ack_Failed."},
                  {-217, "Tip.Connect Rtp Error"},
                  {-218, "Tip.Camera playback or download is under process"},
                  {-219, "Tip.No device"},
                  {-220, "Tip.Reach the limit of PU playback"},
                  {-221, "Tip.Reach system limit."},
                  {-222, "Tip.Other user is playbacking this camera"},
                  {-1000, "Tip.Recorde removed"}};
    if (code == 0) {
        return QString();
    }
    for (const auto& entry : kTexts) {
        if (entry.code == code) {
            return uiText(entry.key);
        }
    }
    return CPlayBackPanel::tr("%1 code:%2").arg(uiText("Tip.UnKnow_Error")).arg(code);
}

QString speedText(int level) {
    switch (level) {
        case 1:
            return QStringLiteral("x2");
        case 2:
            return QStringLiteral("x4");
        case 3:
            return QStringLiteral("x8");
        case -1:
            return QStringLiteral("1/2");
        case -2:
            return QStringLiteral("1/4");
        case -3:
            return QStringLiteral("1/8");
        default:
            return QString();
    }
}

}  // namespace playbackpage

CPlayBackPanel::CPlayBackPanel(QWidget* parent)
    : QFrame(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("PlayBackPanel"));
    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    title_ = new CLogoTitle(this);
    title_->setSkinPath(CInitLanguage::instance()->skinPath());
    title_->setFixedHeight(56);
    title_->setTitleColor(skinTitleColor());
    title_->setLogoText(tr("%1-%2").arg(uiText("Top.Client"), uiText("Title.PlayBack")));
    mainLayout->addWidget(title_);

    auto* body = new QFrame(this);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->setAlignment(Qt::AlignLeft);
    mainLayout->addWidget(body, 1);
    left_ = new CPlaybackLeftPanel(body);
    bodyLayout->addWidget(left_);
    auto* column = new QVBoxLayout;
    bodyLayout->addLayout(column);
    showMap_ = new QToolButton(this);
    showMap_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    showMap_->setFixedWidth(6);
    showMap_->setToolTip(uiText("show map"));
    showMap_->setCheckable(true);
    showMap_->hide();
    bodyLayout->addWidget(showMap_);

    wall_ = new CVideoWnd(this);
    wall_->InitWnd(CVideoWnd::kPlaybackWindows, kWindows, true);
    wall_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    wall_->SetShowWndNum(kWindows, 0, false);
    column->addWidget(wall_);
    CPlayWndManager* registry = CPlayWndManager::instance();
    for (int i = 0; i < kWindows; ++i) {
        CPlayWndInfo* info =
            registry->getPlaybackWndInfo(static_cast<HWND>(wall_->GetWndHandle(i)));
        info->index = i;
    }

    bar_ = new CPlayBackBar(this);
    column->addWidget(bar_);
    timePanel_ = new CTimePanel(this);
    timePanel_->setObjectName(QStringLiteral("TimeLine"));
    timePanel_->setMinimumHeight(130);
    column->addWidget(timePanel_);
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("PlayBackBottomTabBar"));
    bottom->setFixedHeight(25);
    mainLayout->addWidget(bottom);

    CClient* client = CClient::instance();
    downloads_ = new CTableView(this);
    setUpDownloadList(downloads_, client->downloadModel(), font());
    downloadMenu_ = new CDownloadListMenu(downloads_, this);

    option_ = new CPlaybackOption(this);
    results_ = new CSearchResultPanel(this);
    left_->addPage(uiText("Playback.Search"), option_);
    left_->addPage(uiText("Playback.Result"), results_);
    left_->addPage(uiText("Playback.Downloading"), downloads_);
    left_->setCurrentPage(0);

    map_ = new CMapView(this);
    map_->connectPlaybackGps();
    map_->setShowMode(true);
    map_->linkTitleBar(title_);
    map_->setTitle(tr("%1-%2").arg(uiText("Title.PlayBack"), uiText("Title.Map")));
    map_->installEventFilter(this);
    map_->setBtnShow(false);
    map_->setAccept(true);
    map_->hide();

    results_->selectAllButton()->setText(uiText("Select All"));
    results_->playButton()->setText(uiText("Playback.Play"));
    results_->downloadButton()->setText(uiText("Playback.Download"));
    for (QToolButton* b :
         {results_->selectAllButton(), results_->playButton(), results_->downloadButton()}) {
        b->setAutoRaise(true);
    }

    qRegisterMetaType<HWND>("HWND");
    connect(showMap_, &QToolButton::clicked, this, &CPlayBackPanel::onShowMapView);
    connect(client, &CClient::playbackPath, this, &CPlayBackPanel::onPlaybackPath);
    connect(client, &CClient::playProcess, this, &CPlayBackPanel::onPlayBackProcess);
    connect(client, &CClient::clearTimes, this, qOverload<int>(&CPlayBackPanel::clearTimes));
    connect(client, &CClient::playPicture, this, &CPlayBackPanel::onPlayPicture);
    connect(client, &CClient::stopPicture, this, &CPlayBackPanel::onStopPicture);
    connect(client, &CClient::playbackPlayed, this, &CPlayBackPanel::onPlayPlayed);
    connect(client, &CClient::playBackClosed, this, &CPlayBackPanel::onPlayBackClosed);
    connect(client, &CClient::playBackFiled, this, &CPlayBackPanel::onPlayFailed);
    connect(bar_, qOverload<int>(&CPlayBackBar::commanded), this,
            qOverload<int>(&CPlayBackPanel::onCommanded));
    connect(bar_, qOverload<int, int>(&CPlayBackBar::commanded), this,
            qOverload<int, int>(&CPlayBackPanel::onCommanded));
    connect(wall_, &CVideoWnd::sig_activeWnd, this, &CPlayBackPanel::onActiveWnd);
    connect(wall_, &CVideoWnd::sig_OnRightMouseClick, this, &CPlayBackPanel::onRightClicked);
    connect(wall_, &CVideoWnd::sig_SelectRegion, this, &CPlayBackPanel::onLocalRange);
    connect(wall_, &CVideoWnd::sig_RectanglePoint, this, &CPlayBackPanel::onRectanglePoint);
    connect(wall_, &CVideoWnd::activeWnd, timePanel_, &CTimePanel::setCurrentRow);
    connect(timePanel_, &CTimePanel::currentRowChanged, wall_,
            qOverload<int, bool>(&CVideoWnd::SetActiveWnd));
    connect(timePanel_, &CTimePanel::currentTimeChanged, this, &CPlayBackPanel::onSetPlayPos);
    connect(option_, &CPlaybackOption::searched, this, &CPlayBackPanel::onSearched);
    connect(option_, &CPlaybackOption::multyPlay, this, &CPlayBackPanel::onMultyPlay);
    connect(option_, &CPlaybackOption::playByTime, this, &CPlayBackPanel::onPlayByTime);
    connect(option_, &CPlaybackOption::downloadByTime, this, &CPlayBackPanel::onDownloadByTime);
    connect(results_->table(), &QAbstractItemView::clicked, this,
            &CPlayBackPanel::onResultTableClicked);
    connect(results_->playButton(), &QToolButton::clicked, this, [this] { onPlay(); });
    connect(results_->downloadButton(), &QToolButton::clicked, this, [this] { onDownload(); });
    connect(results_->selectAllButton(), &QToolButton::clicked, this, [this] { onSelectAll(); });
    connect(results_, &CSearchResultPanel::pageChanged, this, &CPlayBackPanel::cleanSelection);
    connect(client, qOverload<QDateTime, QDateTime, int>(&CClient::recordTimes), this,
            &CPlayBackPanel::updateTimes);
    connect(client, &CClient::playTimes, this, &CPlayBackPanel::onPlayTimes);
}

CPlayBackPanel::~CPlayBackPanel() {
    map_->removeEventFilter(this);  // its hide while the page goes reaches no page
    CPlayWndManager* registry = CPlayWndManager::existing();
    if (registry) {
        registry->activePlaybackWindow = nullptr;
        registry->playbackMultiPlayed = false;
    }
}

CPlayWndInfo* CPlayBackPanel::recordOf(void* window) const {
    if (!window) {
        return nullptr;
    }
    return CPlayWndManager::instance()->playbackWindows().value(static_cast<HWND>(window));
}

QString CPlayBackPanel::channelIdOf(const QModelIndex& entry) {
    QString id = entry.data(itemrole::NodeId).toString();
    if (entry.data(itemrole::NodeType).toInt() == kChannelNodeType) {
        id = CClient::instance()->getChannelId(id, 0);
    }
    return id;
}

QList<CPlayWndInfo*> CPlayBackPanel::playingRecords() const {
    QList<CPlayWndInfo*> records;
    const int count = qMin(wall_->GetWndCount(), kWindows);
    for (int i = 0; i < count; ++i) {
        CPlayWndInfo* info = recordOf(wall_->GetWndHandle(i));
        if (info && info->playHandle != 0) {
            records << info;
        }
    }
    return records;
}

// ---- Searching and playing ----

void CPlayBackPanel::onSearched(QDate date, int source, int recordType, QStringList texts,
                                bool found) {
    source_ = source;
    recordType_ = recordType;
    if (found) {
        left_->setCurrentPage(1);
    }
    results_->channelLabel()->setText(texts.value(0));
    results_->timeLabel()->setText(texts.value(1));
    timePanel_->setDate(date);
    recordpick::resetSelection(selection_);
}

void CPlayBackPanel::onPlay() {
    auto* model = qobject_cast<QStandardItemModel*>(results_->table()->model());
    if (!model) {
        return;
    }
    QStandardItem* first = model->item(0, 0);
    const QString channel = first ? first->data(itemrole::NodeId).toString() : QString();
    QList<QPair<QDateTime, QDateTime>> ranges;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem* item = model->item(row, 0);
        if (item && item->checkState() == Qt::Checked) {
            ranges.append({item->data(kBeginRole).toDateTime(), item->data(kEndRole).toDateTime()});
        }
    }
    if (ranges.isEmpty()) {
        return;
    }
    WaitCursor wait;
    CClient* client = CClient::instance();
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (registry->playbackMultiPlay) {
        onCloseAll();
        int n = 0;
        for (const QModelIndex& entry : option_->selectedChannels()) {
            const QString id = channelIdOf(entry);
            if (id.isEmpty() || n >= kWindows) {
                continue;
            }
            HWND window = static_cast<HWND>(wall_->GetWndHandle(n));
            wall_->ShowWndMessage(window, QString());
            // Every channel plays the ticked ranges as recordings.
            client->playbackByFile(window, id, ranges, 5, source_, 0);
            ++n;
        }
        if (n > 0) {
            registry->playbackMultiPlayed = true;
        }
        return;
    }
    if (channel.isEmpty()) {
        return;
    }
    HWND window = static_cast<HWND>(wall_->GetActiveWnd());
    wall_->ShowWndMessage(window, QString());
    if (registry->playbackMultiPlayed) {
        onCloseAll();
        registry->playbackMultiPlayed = false;
    }
    CPlayWndInfo* info = registry->getPlaybackWndInfo(window);
    if (info) {
        info->index = wall_->GetWndIndex(window);
        if (info->state != 0) {
            onClosePlay(window);
        }
    }
    client->playbackByFile(window, channel, ranges, 1, source_, recordType_);
    wall_->ActiveNext(true);
}

void CPlayBackPanel::onPlayByTime(QList<QModelIndex>& channels, QDateTime begin, QDateTime end,
                                  int source, int recordType) {
    if (channels.isEmpty()) {
        return;
    }
    WaitCursor wait;
    source_ = source;
    timePanel_->setDate(begin.date());
    CClient* client = CClient::instance();
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (registry->playbackMultiPlay) {
        onCloseAll();
        int n = 0;
        for (const QModelIndex& entry : channels) {
            if (n >= kWindows) {
                break;
            }
            HWND window = static_cast<HWND>(wall_->GetWndHandle(n));
            wall_->ShowWndMessage(window, QString());
            const QString id = channelIdOf(entry);
            if (id.isEmpty()) {
                return;
            }
            client->playbackByTime(window, id, 2, source, recordType, begin, end);
            client->emitPlayTimes(n);
            ++n;
        }
        if (n > 0) {
            registry->playbackMultiPlayed = true;
        }
        return;
    }
    HWND window = static_cast<HWND>(wall_->GetActiveWnd());
    wall_->ShowWndMessage(window, QString());
    CPlayWndInfo* info = recordOf(window);
    if (info && info->state != 0) {
        onClosePlay(window);
    }
    const QString id = channelIdOf(channels.first());
    if (id.isEmpty()) {
        return;
    }
    client->playbackByTime(window, id, 2, source, recordType, begin, end);
    client->emitPlayTimes(info ? info->index : wall_->GetWndIndex(window));
    wall_->ActiveNext(true);
}

void CPlayBackPanel::onDownloadByTime(QList<QModelIndex>& channels, QDateTime begin, QDateTime end,
                                      int source, int recordType) {
    if (channels.size() != 1) {
        ModalBoxRequest box;
        box.kind = ModalBoxKind::Warning;
        box.title = uiText("System.Prompt");
        box.text = uiText("Tip.please choose right channel");
        box.parent = this;
        askModalBox(box);
        return;
    }
    const QString id = channelIdOf(channels.first());
    if (id.isEmpty()) {
        return;
    }
    QPair<QDateTime, QDateTime> span{begin, end};
    CClient::instance()->downloadRecord(id, &span, source, recordType, nullptr, QString());
    left_->setCurrentPage(2);
}

void CPlayBackPanel::onDownload() {
    CClient* client = CClient::instance();
    for (const RecordItem& record : selection_.selected) {
        QPair<QDateTime, QDateTime> span{record.begin, record.end};
        client->downloadRecord(record.channelId, &span, source_, recordType_, nullptr, record.name);
    }
    left_->setCurrentPage(2);
}

void CPlayBackPanel::onSelectAll() {
    recordpick::onSelectAll(selection_, results_->table()->model());
}

void CPlayBackPanel::onResultTableClicked(const QModelIndex& index) {
    recordpick::onResultTableClicked(selection_, index);
}

void CPlayBackPanel::cleanSelection() {
    recordpick::cleanSelection(selection_);
}

void CPlayBackPanel::onMultyPlay(bool on) {
    CPlayWndManager::instance()->playbackMultiPlay = on;
}

// ---- Closing ----

void CPlayBackPanel::onClosePlay(HWND window) {
    if (!window) {
        window = static_cast<HWND>(wall_->GetActiveWnd());
    }
    CClient::instance()->closePlayback(window, false);
}

void CPlayBackPanel::onClosePlay() {
    onClosePlay(nullptr);
}

void CPlayBackPanel::onCloseAll() {
    for (int i = 0; i < kWindows; ++i) {
        onClosePlay(static_cast<HWND>(wall_->GetWndHandle(i)));
    }
}

// ---- Time panel feeds ----

void CPlayBackPanel::onSetPlayPos(int index, QDateTime time) {
    CClient* client = CClient::instance();
    if (CPlayWndManager::instance()->playbackMultiPlayed) {
        const int count = qMin(wall_->GetWndCount(), kWindows);
        for (int i = 0; i < count; ++i) {
            client->setPlaybackPos(static_cast<HWND>(wall_->GetWndHandle(i)), time);
        }
    } else if (index >= 0 && index < kWindows) {
        client->setPlaybackPos(static_cast<HWND>(wall_->GetWndHandle(index)), time);
    }
}

void CPlayBackPanel::updateTimes(QDateTime begin, QDateTime end, int index) {
    timePanel_->addTime(index, begin, end);
}

void CPlayBackPanel::clearTimes(int index) {
    timePanel_->clear(index);
}

void CPlayBackPanel::clearTimes() {
    clearTimes(-1);
}

void CPlayBackPanel::onPlayTimes(QDateTime begin, QDateTime end, int index) {
    timePanel_->addHighlight(index, begin, end);
}

void CPlayBackPanel::onPlayBackProcess(int index, QDateTime time) {
    timePanel_->setCurrentTime(index, time);
}

// ---- Playback events ----

void CPlayBackPanel::onPlayPlayed(HWND) {
    CPlayWndInfo* info = recordOf(wall_->GetActiveWnd());
    if (info && info->playHandle != 0) {
        bar_->setControlsEnabled(true);
        bar_->setVoiceState(info->sound != 0, info->speed);
    } else {
        bar_->setControlsEnabled(false);
    }
}

void CPlayBackPanel::onPlayFailed(HWND window, int code) {
    if (!window) {
        window = static_cast<HWND>(wall_->GetActiveWnd());
    }
    if (code == 0) {
        return;
    }
    wall_->ShowWndMessage(window, playbackpage::failureText(code));
}

void CPlayBackPanel::onPlayBackClosed(QString channelId, HWND window) {
    const int index = wall_->GetWndIndex(window);
    if (index >= 0) {
        timePanel_->setRowText(index, QString());
    }
    wall_->ShowWndMessage(window, QString());
    if (window && window == CPlayWndManager::instance()->activePlaybackWindow) {
        bar_->setSpeedTip(QString());
        bar_->setControlsEnabled(false);
    }
    // The map marks devices, not channels: the marker of the channel's device goes.
    if (CPlayWndManager::instance()->getChannel(channelId)) {
        map_->cleanGpsLocation(CClient::instance()->getDeviceIdOfChannel(channelId));
    }
    update();
}

void CPlayBackPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (mapWasShown_) {
        onShowMapView(true);
        mapWasShown_ = false;
    }
}

void CPlayBackPanel::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    CClient* client = CClient::instance();
    const int count = qMin(wall_->GetWndCount(), kWindows);
    for (int i = 0; i < count; ++i) {
        CPlayWndInfo* info = recordOf(wall_->GetWndHandle(i));
        if (info && info->playing != 0) {
            client->closePlayback(info->window, false);
        }
    }
    client->closePlaybackSound(CPlayWndManager::instance()->playbackSoundWindow);
    mapWasShown_ = map_->isVisible();
    if (mapWasShown_) {
        map_->hide();
    }
}

bool CPlayBackPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == map_ && event->type() == QEvent::Hide && !mapWasShown_) {
        showMap_->setChecked(false);
        bar_->setMapChecked(false);
    }
    return QFrame::eventFilter(watched, event);
}

// ---- Map window ----

void CPlayBackPanel::onShowMapView(bool show) {
    showMap_->setChecked(show);
    if (map_->isHidden()) {
        // The map window takes the 300 pixels right of the page, moving the page left (even
        // partly off the screen) when the screen has no room for both.
        QRect r = geometry();
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        const int gap = a.right() - r.right();
        if (!title_->isMaximized() && gap < kMapWidth) {
            r.moveLeft(r.left() - (kMapWidth - gap));
            if (r.left() < 0) {
                r.moveLeft(0);
            }
        }
        if (a.width() - r.width() < kMapWidth) {
            r.moveRight(r.right() - kMapWidth);
        }
        setGeometry(r);
        map_->setGeometry(r.right() + 1, r.top(), kMapWidth, r.height());
    }
    map_->setVisible(map_->isHidden());
}

void CPlayBackPanel::onPlaybackPath() {
    if (map_->isHidden()) {
        onShowMapView(true);
    }
    map_->cleanGpsPath(QString());
    CClient* client = CClient::instance();
    const QList<P_Client_GpsPoint> points = client->getPathPoints();
    if (!points.isEmpty()) {
        map_->setCenter(points.first().latitude, points.first().longitude);
    }
    for (const P_Client_GpsPoint& point : points) {
        map_->setGpsPath(QString(), point.latitude, point.longitude);
    }
    client->queryPath();
}

// ---- Window controls ----

void CPlayBackPanel::showSpeedText(int index, int speed) {
    if (index < 0) {
        index = timePanel_->currentRow();
    }
    const QString text = playbackpage::speedText(speed);
    timePanel_->setRowText(index, text);
    bar_->setSpeedTip(text);
}

void CPlayBackPanel::onCommanded(int code) {
    if (code == CPlayBackBar::ShowMap) {
        onShowMapView(false);
        return;
    }
    HWND window = static_cast<HWND>(wall_->GetActiveWnd());
    CPlayWndInfo* rec = recordOf(window);
    if (!rec || rec->pbs.state == 0) {
        bar_->setControlsEnabled(false);
        return;
    }
    CPlayWndManager* registry = CPlayWndManager::instance();
    unsigned command = 0;
    switch (code) {
        case CPlayBackBar::Play:
            command = rec->pbs.speedLevel != 0 && rec->pbs.state == 1 ? kNormalSpeed : kResume;
            break;
        case CPlayBackBar::Stop:
            if (registry->playbackMultiPlayed) {
                onCloseAll();
                registry->playbackMultiPlayed = false;
            } else {
                onClosePlay(window);
            }
            return;
        case CPlayBackBar::Pause:
            command = kPause;
            break;
        case CPlayBackBar::Faster:
            command = rec->pbs.speedLevel < 3 ? kFaster : kNormalSpeed;
            break;
        case CPlayBackBar::Slower:
            command = rec->pbs.speedLevel < -1 ? kNormalSpeed : kSlower;
            break;
        case CPlayBackBar::FrameForward:
            command = kFrameForward;
            break;
        case CPlayBackBar::FrameBack:
            command = kFrameBack;
            break;
        default:
            return;
    }
    CClient* client = CClient::instance();
    if (registry->playbackMultiPlayed) {
        for (CPlayWndInfo* info : playingRecords()) {
            client->playbackControl(info->window, command);
        }
    } else {
        client->playbackControl(window, command);
    }
    bar_->setPaused(pausedState(rec->pbs.state));
    if (registry->playbackMultiPlayed) {
        for (CPlayWndInfo* info : playingRecords()) {
            showSpeedText(info->index, info->pbs.speedLevel);
        }
    } else {
        showSpeedText(rec->index, rec->pbs.speedLevel);
    }
}

void CPlayBackPanel::onCommanded(int code, int value) {
    if (code != CPlayBackBar::Sound) {
        return;
    }
    if (value == CPlayBackBar::kSoundOn) {
        onSound(true);
    } else if (value == CPlayBackBar::kSoundOff) {
        onSound(false);
    } else {
        onVolume(value);
    }
}

void CPlayBackPanel::onSound(bool on) {
    HWND window = static_cast<HWND>(wall_->GetActiveWnd());
    CPlayWndInfo* rec = recordOf(window);
    if (!rec) {
        return;
    }
    CClient* client = CClient::instance();
    if (on) {
        if (client->openPlaybackSound(window) >= 0) {
            rec->sound = 1;
            rec->speed = 100;
        }
    } else {
        client->closePlaybackSound(window);
        rec->sound = 0;
        rec->speed = 100;
    }
    bar_->setVoiceState(rec->sound != 0, rec->speed);
}

void CPlayBackPanel::onVolume(int volume) {
    HWND window = static_cast<HWND>(wall_->GetActiveWnd());
    CPlayWndInfo* rec = recordOf(window);
    if (rec && rec->sound && volume != rec->speed &&
        CClient::instance()->setPlaybackVolume(window, volume) >= 0) {
        rec->speed = volume;
    }
}

void CPlayBackPanel::onCapture() {
    CClient::instance()->capturePlayback(static_cast<HWND>(wall_->GetActiveWnd()));
}

void CPlayBackPanel::onRecord(bool on) {
    HWND window = static_cast<HWND>(wall_->GetActiveWnd());
    if (on) {
        CClient::instance()->startPlaybackRecord(window);
    } else {
        CClient::instance()->stopPlaybackRecord(window);
    }
}

void CPlayBackPanel::onActiveWnd(void* hwnd) {
    HWND window = static_cast<HWND>(hwnd);
    CPlayWndManager* registry = CPlayWndManager::instance();
    CClient* client = CClient::instance();
    registry->activePlaybackWindow = window;
    CPlayWndInfo* rec = recordOf(window);
    if (!rec || rec->playing == 0) {
        client->closePlaybackSound(registry->playbackSoundWindow);
        bar_->setVoiceState(false, 0);
        bar_->setControlsEnabled(false);
        return;
    }
    bar_->setPaused(pausedState(rec->pbs.state));
    bar_->setControlsEnabled(true);
    showSpeedText(rec->index, rec->pbs.speedLevel);
    if (rec->sound) {
        if (registry->playbackSoundWindow != window) {
            if (registry->playbackSoundWindow) {
                client->closePlaybackSound(registry->playbackSoundWindow);
            }
            client->openPlaybackSound(window);
            client->setPlaybackVolume(window, rec->speed);
        }
    } else if (registry->playbackSoundWindow) {
        client->closePlaybackSound(registry->playbackSoundWindow);
    }
    bar_->setVoiceState(rec->sound != 0, rec->speed);
}

void CPlayBackPanel::onRightClicked(void* hwnd) {
    CPlayWndInfo* rec = recordOf(hwnd);
    QMenu menu(this);
    const auto add = [&menu](const char* key, int code) {
        QAction* action = menu.addAction(uiText(key));
        action->setData(code);
        return action;
    };
    add("Video.CloseAllWindows", kCloseAll);
    menu.addSeparator();
    if (rec && rec->playing != 0) {
        add("Video.CloseWindow", kCloseWindow);
        CDevice* device = findDeviceOfChannel(rec->channelId);
        if (!device || device->getManufacturer() != 2) {
            const bool picture = rec->pbs.kind == 6;
            QAction* audio = add("Video.Audio", kAudio);
            audio->setCheckable(true);
            audio->setChecked(rec->sound != 0);
            QAction* capture = add("Video.Capture", kCapture);
            QAction* record = add("Video.Record", kRecord);
            record->setCheckable(true);
            record->setChecked(rec->recording != 0);
            for (QAction* a : {audio, capture, record}) {
                a->setEnabled(!picture);
            }
            menu.addSeparator();
        }
    }
    QAction* floating = add("Floating", kFloating);
    floating->setCheckable(true);
    floating->setChecked(wall_->IsWndFloating(hwnd));
    connect(&menu, &QMenu::triggered, this, &CPlayBackPanel::onMenuTriggered);
    menu.exec(QCursor::pos());
    disconnect(&menu, &QMenu::triggered, this, &CPlayBackPanel::onMenuTriggered);
}

void CPlayBackPanel::onMenuTriggered(QAction* action) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    switch (action->data().toInt()) {
        case kCloseWindow:
            if (registry->playbackMultiPlayed) {
                onCloseAll();
                registry->playbackMultiPlayed = false;
            } else {
                onClosePlay();
            }
            break;
        case kCloseAll:
            onCloseAll();
            break;
        case kFloating:
            wall_->setWndFloating(wall_->GetActiveWnd(), action->isChecked());
            break;
        case kCapture:
            onCapture();
            break;
        case kRecord:
            onRecord(action->isChecked());
            break;
        case kAudio:
            onSound(action->isChecked());
            break;
        default:
            break;
    }
}

void CPlayBackPanel::onLocalRange(void* window, QPoint from, QPoint to, int width, int height) {
    CClient::instance()->selectedRangeVideo(static_cast<HWND>(window), from, to, width, height);
}

void CPlayBackPanel::onRectanglePoint(void* window, QPoint first, QPoint second) {
    CPlayWndInfo* rec = recordOf(window);
    if (rec && rec->playing != 0) {
        wall_->ShowRegionOutline(window, first, second);
    }
}

// ---- Pictures ----

void CPlayBackPanel::onPlayPicture(HWND window) {
    CPlayWndInfo* rec = recordOf(window);
    if (!rec) {
        return;
    }
    // Only a fetched file that reads as a picture is shown; anything else is the window's
    // failure to open the file, never an earlier picture.
    const QString file = pictureRecordFile();
    if (file.isEmpty() || !QFileInfo::exists(file) || wall_->PlayPicture(window, file) < 0) {
        // A window that showed an earlier picture no longer does: reset its record and row too.
        onStopPicture(window);
        wall_->ShowWndMessage(window, playbackpage::failureText(kOpenFileError));
        return;
    }
    wall_->ShowWndMessage(window, QString());
    rec->playing = 2;
    rec->state = 1;
    rec->pbs.kind = 6;
    rec->pbs.state = 1;
}

void CPlayBackPanel::onStopPicture(HWND window) {
    CPlayWndInfo* rec = recordOf(window);
    if (!rec) {
        return;
    }
    wall_->StopPicture(window);
    rec->playing = 0;
    rec->state = 0;
    rec->pbs.kind = 0;
    rec->pbs.state = 0;
    CClient::instance()->emitClearTimes(rec->index);
}
