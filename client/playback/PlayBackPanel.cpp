// The playback page: search, play and download, time-panel feeds, the map, the window controls.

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
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/PictureFile.h"
#include "client/foundation/Skin.h"
#include "client/map/MapView.h"
#include "client/playback/PlayBackBar.h"
#include "client/playback/PlaybackOption.h"
#include "client/playback/SearchResultPanel.h"
#include "client/playback/TimePanel.h"
#include "client/wall/VideoWnd.h"
#include "client/widgets/TitleBar.h"

namespace {

// Runs the playback page: searches, ticked recordings and bar commands become calls on CClient,
// and the client's signals come back to update the wall, the time panel, the bar and the map. What
// each window is doing is kept in its CPlayWndInfo record, found by window handle through
// recordOf. Two registry flags steer the flow: playbackMultiPlay is the mode chosen for the next
// play, and playbackMultiPlayed says that the windows now run as a group, so that seeking,
// transport commands and closing apply to all of them. The bar shows the active window, so it is
// refreshed whenever that window or its record changes through the handlers here.
QString uiText(const char* key) {
    return CInitLanguage::instance()->getString(QLatin1String(key));
}

constexpr int kChannelNodeType = 3;   // a device node: its channel 0 is played
constexpr int kMapWidth = 300;        // the map window beside the page
constexpr int kOpenFileError = -212;  // the failure code of a file that cannot be opened
// Roles on the first cell of a result row that hold the recording's begin and end; onPlay reads
// them as the range to play.
constexpr int kBeginRole = Qt::UserRole + 8;
constexpr int kEndRole = Qt::UserRole + 9;

// Playback commands of the controller.
enum PlaybackCommand : unsigned {
    // These numbers differ from the bar's own codes, so onCommanded has to translate: the bar's 3
    // is Faster, while 3 here is kPause.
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
    // The codes travel as the data of the menu's actions. They start at 1 because an action
    // without data reads as 0, which onMenuTriggered ignores.
    kCloseWindow = 1,
    kCloseAll = 2,
    kFloating = 3,
    kCapture = 4,
    kRecord = 5,
    kAudio = 6
};

// Shows the wait cursor until it goes out of scope.
struct WaitCursor {
    // Override cursors stack, so each one set needs one restore. Leaving that to the destructor
    // covers the early returns of onPlay and onPlayByTime.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool pausedState(int state) {
    return state == 2 || state == 4;
}

}  // namespace

namespace playbackpage {

// Looks the code up in a table and translates its key. Code 0 is no failure and gives an empty
// text; a code outside the table, such as -300, gives the unknown-error text followed by
// "code:-300".
QString failureText(int code) {
    // The table holds keys, not texts, so it can be static and the translation is still looked up
    // at each call.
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

// A level n stands for a speed of 2 to the power n: 2 gives "x4" and -1 gives "1/2". Level 0 and
// levels beyond 3 either way give an empty text, which makes the bar's setSpeedTip restore its own
// tooltips.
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

// Builds the parts first and connects them last, because the connections use the member pointers
// set on the way. The parts are children of the page and are deleted with it. The window is
// frameless, so the title widget made here stands in for the system's title bar.
CPlayBackPanel::CPlayBackPanel(QWidget* parent)
    : QFrame(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("PlayBackPanel"));
    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    m_title = new CLogoTitle(this);
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());
    m_title->setFixedHeight(56);
    m_title->setTitleColor(skinTitleColor());
    m_title->setLogoText(tr("%1-%2").arg(uiText("Top.Client"), uiText("Title.PlayBack")));
    mainLayout->addWidget(m_title);

    auto* body = new QFrame(this);
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->setAlignment(Qt::AlignLeft);
    mainLayout->addWidget(body, 1);
    m_left = new CPlaybackLeftPanel(body);
    bodyLayout->addWidget(m_left);
    auto* column = new QVBoxLayout;
    bodyLayout->addLayout(column);
    m_showMap = new QToolButton(this);
    m_showMap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_showMap->setFixedWidth(6);
    m_showMap->setToolTip(uiText("show map"));
    m_showMap->setCheckable(true);
    // Hidden, the button still carries a tick, which onShowMapView sets and eventFilter clears.
    m_showMap->hide();
    bodyLayout->addWidget(m_showMap);

    m_wall = new CVideoWnd(this);
    m_wall->InitWnd(CVideoWnd::kPlaybackWindows, kWindows, true);
    m_wall->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_wall->SetShowWndNum(kWindows, 0, false);
    column->addWidget(m_wall);
    CPlayWndManager* registry = CPlayWndManager::instance();
    for (int i = 0; i < kWindows; ++i) {
        CPlayWndInfo* info =
            registry->getPlaybackWndInfo(static_cast<HWND>(m_wall->GetWndHandle(i)));
        // The index is the window's place on the wall and also its row in the time panel.
        // showSpeedText and the clearing in onStopPicture go from a record to its row through it.
        info->index = i;
    }

    m_bar = new CPlayBackBar(this);
    column->addWidget(m_bar);
    m_timePanel = new CTimePanel(this);
    m_timePanel->setObjectName(QStringLiteral("TimeLine"));
    m_timePanel->setMinimumHeight(130);
    column->addWidget(m_timePanel);
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("PlayBackBottomTabBar"));
    bottom->setFixedHeight(25);
    mainLayout->addWidget(bottom);

    CClient* client = CClient::instance();
    m_downloads = new CTableView(this);
    setUpDownloadList(m_downloads, client->downloadModel(), font());
    m_downloadMenu = new CDownloadListMenu(m_downloads, this);

    m_option = new CPlaybackOption(this);
    m_results = new CSearchResultPanel(this);
    // The order of these pages matters: the rest of the code selects them by number, 0 for the
    // search, 1 for the results and 2 for the downloads.
    m_left->addPage(uiText("Playback.Search"), m_option);
    m_left->addPage(uiText("Playback.Result"), m_results);
    m_left->addPage(uiText("Playback.Downloading"), m_downloads);
    m_left->setCurrentPage(0);

    m_map = new CMapView(this);
    m_map->connectPlaybackGps();
    m_map->setShowMode(true);
    m_map->linkTitleBar(m_title);
    m_map->setTitle(tr("%1-%2").arg(uiText("Title.PlayBack"), uiText("Title.Map")));
    // The filter lets the page notice the map being hidden by other means than its own buttons, so
    // that their ticks can follow.
    m_map->installEventFilter(this);
    m_map->setBtnShow(false);
    m_map->setAccept(true);
    m_map->hide();

    m_results->selectAllButton()->setText(uiText("Select All"));
    m_results->playButton()->setText(uiText("Playback.Play"));
    m_results->downloadButton()->setText(uiText("Playback.Download"));
    for (QToolButton* b :
         {m_results->selectAllButton(), m_results->playButton(), m_results->downloadButton()}) {
        b->setAutoRaise(true);
    }

    // Qt needs the type registered by name before a signal with an HWND argument can be delivered
    // through a queued connection.
    qRegisterMetaType<HWND>("HWND");
    connect(m_showMap, &QToolButton::clicked, this, &CPlayBackPanel::onShowMapView);
    connect(client, &CClient::playbackPath, this, &CPlayBackPanel::onPlaybackPath);
    connect(client, &CClient::playProcess, this, &CPlayBackPanel::onPlayBackProcess);
    connect(client, &CClient::clearTimes, this, qOverload<int>(&CPlayBackPanel::clearTimes));
    connect(client, &CClient::playPicture, this, &CPlayBackPanel::onPlayPicture);
    connect(client, &CClient::stopPicture, this, &CPlayBackPanel::onStopPicture);
    connect(client, &CClient::playbackPlayed, this, &CPlayBackPanel::onPlayPlayed);
    connect(client, &CClient::playBackClosed, this, &CPlayBackPanel::onPlayBackClosed);
    connect(client, &CClient::playBackFiled, this, &CPlayBackPanel::onPlayFailed);
    // The bar has two signals of the same name: the one with a single argument carries transport
    // and map commands, the one with two carries sound and volume. Each goes to the overload with
    // the same arguments.
    connect(m_bar, qOverload<int>(&CPlayBackBar::commanded), this,
            qOverload<int>(&CPlayBackPanel::onCommanded));
    connect(m_bar, qOverload<int, int>(&CPlayBackBar::commanded), this,
            qOverload<int, int>(&CPlayBackPanel::onCommanded));
    connect(m_wall, &CVideoWnd::sig_activeWnd, this, &CPlayBackPanel::onActiveWnd);
    connect(m_wall, &CVideoWnd::sig_OnRightMouseClick, this, &CPlayBackPanel::onRightClicked);
    connect(m_wall, &CVideoWnd::sig_SelectRegion, this, &CPlayBackPanel::onLocalRange);
    connect(m_wall, &CVideoWnd::sig_RectanglePoint, this, &CPlayBackPanel::onRectanglePoint);
    // Together with the next connection this ties the active window and the current time panel row
    // to each other in both directions, window i to row i.
    connect(m_wall, &CVideoWnd::activeWnd, m_timePanel, &CTimePanel::setCurrentRow);
    connect(m_timePanel, &CTimePanel::currentRowChanged, m_wall,
            qOverload<int, bool>(&CVideoWnd::SetActiveWnd));
    connect(m_timePanel, &CTimePanel::currentTimeChanged, this, &CPlayBackPanel::onSetPlayPos);
    connect(m_option, &CPlaybackOption::searched, this, &CPlayBackPanel::onSearched);
    connect(m_option, &CPlaybackOption::multyPlay, this, &CPlayBackPanel::onMultyPlay);
    connect(m_option, &CPlaybackOption::playByTime, this, &CPlayBackPanel::onPlayByTime);
    connect(m_option, &CPlaybackOption::downloadByTime, this, &CPlayBackPanel::onDownloadByTime);
    connect(m_results->table(), &QAbstractItemView::clicked, this,
            &CPlayBackPanel::onResultTableClicked);
    // The lambda drops the checked flag that clicked() carries, here and for the two buttons
    // below.
    connect(m_results->playButton(), &QToolButton::clicked, this, [this] { onPlay(); });
    connect(m_results->downloadButton(), &QToolButton::clicked, this, [this] { onDownload(); });
    connect(m_results->selectAllButton(), &QToolButton::clicked, this, [this] { onSelectAll(); });
    connect(m_results, &CSearchResultPanel::pageChanged, this, &CPlayBackPanel::cleanSelection);
    connect(client, qOverload<QDateTime, QDateTime, int>(&CClient::recordTimes), this,
            &CPlayBackPanel::updateTimes);
    connect(client, &CClient::playTimes, this, &CPlayBackPanel::onPlayTimes);
}

CPlayBackPanel::~CPlayBackPanel() {
    m_map->removeEventFilter(this);  // its hide while the page goes reaches no page
    // The registry may already be gone when the page is destroyed, so this asks for an existing
    // one and accepts null. The active window is cleared because its handle does not outlive the
    // page.
    CPlayWndManager* registry = CPlayWndManager::existing();
    if (registry) {
        registry->activePlaybackWindow = nullptr;
        registry->playbackMultiPlayed = false;
    }
}

// Gives null for a null window. A window may also have no record, so callers test the result
// before they use it.
CPlayWndInfo* CPlayBackPanel::recordOf(void* window) const {
    if (!window) {
        return nullptr;
    }
    return CPlayWndManager::instance()->playbackWindows().value(static_cast<HWND>(window));
}

// The result can be empty, for instance when the entry holds no id, so callers test it before they
// play or download.
QString CPlayBackPanel::channelIdOf(const QModelIndex& entry) {
    QString id = entry.data(itemrole::NodeId).toString();
    if (entry.data(itemrole::NodeType).toInt() == kChannelNodeType) {
        id = CClient::instance()->getChannelId(id, 0);
    }
    return id;
}

QList<CPlayWndInfo*> CPlayBackPanel::playingRecords() const {
    QList<CPlayWndInfo*> records;
    // The wall may have fewer windows than kWindows, and the smaller number keeps the loop within
    // both.
    const int count = qMin(m_wall->GetWndCount(), kWindows);
    for (int i = 0; i < count; ++i) {
        CPlayWndInfo* info = recordOf(m_wall->GetWndHandle(i));
        // A zero play handle means that nothing plays in the window. The pointers returned stay
        // the registry's; the caller must not delete them.
        if (info && info->playHandle != 0) {
            records << info;
        }
    }
    return records;
}

// ---- Searching and playing ----

void CPlayBackPanel::onSearched(QDate date, int source, int recordType, QStringList texts,
                                bool found) {
    // Source and record type are kept because a later onPlay or onDownload has to use those of the
    // search that filled the list, not what the options show by then.
    m_source = source;
    m_recordType = recordType;
    if (found) {
        m_left->setCurrentPage(1);
    }
    // value() gives an empty string for a missing entry, so a short list leaves a label blank
    // instead of reading past the end.
    m_results->channelLabel()->setText(texts.value(0));
    m_results->timeLabel()->setText(texts.value(1));
    m_timePanel->setDate(date);
    // Drops the picks made in the previous result list, which onDownload would otherwise still go
    // through.
    recordpick::resetSelection(m_selection);
}

// Collects the ranges of the ticked rows, then plays them in one of two ways. In multi play every
// selected channel gets the same ranges, one channel a window from window 0 on; otherwise the
// channel of the list goes to the active window. Rows 1 and 4 ticked, for example, give two ranges
// in a single play call.
void CPlayBackPanel::onPlay() {
    auto* model = qobject_cast<QStandardItemModel*>(m_results->table()->model());
    if (!model) {
        return;
    }
    // The channel is read from the first row, ticked or not. With an empty list there is no first
    // item, and the channel stays empty.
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
        // Everything is closed first, because the new group may be smaller: with two channels, the
        // windows from index 2 on would otherwise keep their old playback.
        onCloseAll();
        int n = 0;
        for (const QModelIndex& entry : m_option->selectedChannels()) {
            const QString id = channelIdOf(entry);
            // n counts the windows used, not the entries seen, so an entry without an id leaves no
            // gap: of three entries with the second one empty, the first and third go to windows 0
            // and 1.
            if (id.isEmpty() || n >= kWindows) {
                continue;
            }
            HWND window = static_cast<HWND>(m_wall->GetWndHandle(n));
            m_wall->ShowWndMessage(window, QString());
            // Every channel plays the ticked ranges as recordings.
            client->playbackByFile(window, id, ranges, 5, m_source, 0);
            ++n;
        }
        // The group flag goes up only when at least one window was given something to play; with
        // none, commands keep going to the active window alone.
        if (n > 0) {
            registry->playbackMultiPlayed = true;
        }
        return;
    }
    if (channel.isEmpty()) {
        return;
    }
    HWND window = static_cast<HWND>(m_wall->GetActiveWnd());
    // Removes a failure text left over from an earlier attempt in this window.
    m_wall->ShowWndMessage(window, QString());
    // A single playback ends the group. The other windows are closed and the flag is dropped, or
    // later commands meant for this window would go to all of them.
    if (registry->playbackMultiPlayed) {
        onCloseAll();
        registry->playbackMultiPlayed = false;
    }
    CPlayWndInfo* info = registry->getPlaybackWndInfo(window);
    if (info) {
        info->index = m_wall->GetWndIndex(window);
        // A window still in use is closed before it is given new recordings.
        if (info->state != 0) {
            onClosePlay(window);
        }
    }
    client->playbackByFile(window, channel, ranges, 1, m_source, m_recordType);
    // Moves the active window on, so that the next single play does not replace the one just
    // started.
    m_wall->ActiveNext(true);
}

void CPlayBackPanel::onPlayByTime(QList<QModelIndex>& channels, QDateTime begin, QDateTime end,
                                  int source, int recordType) {
    if (channels.isEmpty()) {
        return;
    }
    WaitCursor wait;
    m_source = source;
    // The time panel shows the day on which the span begins: for 23:00 to 01:00 that is the first
    // of the two days.
    m_timePanel->setDate(begin.date());
    CClient* client = CClient::instance();
    CPlayWndManager* registry = CPlayWndManager::instance();
    if (registry->playbackMultiPlay) {
        onCloseAll();
        int n = 0;
        for (const QModelIndex& entry : channels) {
            // Channels beyond the number of windows are not played.
            if (n >= kWindows) {
                break;
            }
            HWND window = static_cast<HWND>(m_wall->GetWndHandle(n));
            m_wall->ShowWndMessage(window, QString());
            const QString id = channelIdOf(entry);
            if (id.isEmpty()) {
                return;
            }
            client->playbackByTime(window, id, 2, source, recordType, begin, end);
            // Comes after the play call and carries the window's index, which is the number of the
            // row that onPlayTimes highlights.
            client->emitPlayTimes(n);
            ++n;
        }
        if (n > 0) {
            registry->playbackMultiPlayed = true;
        }
        return;
    }
    HWND window = static_cast<HWND>(m_wall->GetActiveWnd());
    m_wall->ShowWndMessage(window, QString());
    // The active window is closed first when its record says that it is in use, since the new
    // playback takes its place.
    CPlayWndInfo* info = recordOf(window);
    if (info && info->state != 0) {
        onClosePlay(window);
    }
    const QString id = channelIdOf(channels.first());
    if (id.isEmpty()) {
        return;
    }
    client->playbackByTime(window, id, 2, source, recordType, begin, end);
    // The index comes from the record where there is one; a window without a record is looked up
    // on the wall.
    client->emitPlayTimes(info ? info->index : m_wall->GetWndIndex(window));
    m_wall->ActiveNext(true);
}

void CPlayBackPanel::onDownloadByTime(QList<QModelIndex>& channels, QDateTime begin, QDateTime end,
                                      int source, int recordType) {
    // A download by time takes exactly one channel, so none and several both end in the warning.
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
    // The span is passed by address and is a local, so it lives just as long as the call needs it
    // here.
    QPair<QDateTime, QDateTime> span{begin, end};
    CClient::instance()->downloadRecord(id, &span, source, recordType, nullptr, QString());
    m_left->setCurrentPage(2);
}

void CPlayBackPanel::onDownload() {
    CClient* client = CClient::instance();
    // Goes through the picked records, not the model's check marks. Each record brings its own
    // channel, span and name, while source and type are those of the search.
    for (const RecordItem& record : m_selection.selected) {
        QPair<QDateTime, QDateTime> span{record.begin, record.end};
        client->downloadRecord(record.channelId, &span, m_source, m_recordType, nullptr,
                               record.name);
    }
    m_left->setCurrentPage(2);
}

// Select All and clicks in the table both work on m_selection, which onDownload reads; onPlay
// reads the check marks in the model instead.
void CPlayBackPanel::onSelectAll() {
    recordpick::onSelectAll(m_selection, m_results->table()->model());
}

void CPlayBackPanel::onResultTableClicked(const QModelIndex& index) {
    recordpick::onResultTableClicked(m_selection, index);
}

void CPlayBackPanel::cleanSelection() {
    recordpick::cleanSelection(m_selection);
}

// Sets the mode for the next play only. Windows already playing are left alone, and whether they
// count as a group is still told by playbackMultiPlayed.
void CPlayBackPanel::onMultyPlay(bool on) {
    CPlayWndManager::instance()->playbackMultiPlay = on;
}

// ---- Closing ----

void CPlayBackPanel::onClosePlay(HWND window) {
    // A null window stands for the active one, which is how the overload without arguments works.
    if (!window) {
        window = static_cast<HWND>(m_wall->GetActiveWnd());
    }
    CClient::instance()->closePlayback(window, false);
}

void CPlayBackPanel::onClosePlay() {
    onClosePlay(nullptr);
}

// Leaves playbackMultiPlayed as it is. onPlay, onPlayByTime and the Stop command set or clear it
// themselves after the call.
void CPlayBackPanel::onCloseAll() {
    for (int i = 0; i < kWindows; ++i) {
        onClosePlay(static_cast<HWND>(m_wall->GetWndHandle(i)));
    }
}

// ---- Time panel feeds ----

void CPlayBackPanel::onSetPlayPos(int index, QDateTime time) {
    // In a group all windows jump to the same time and the index is ignored. Otherwise only the
    // window of that row moves, and an index outside the wall, such as -1, does nothing.
    CClient* client = CClient::instance();
    if (CPlayWndManager::instance()->playbackMultiPlayed) {
        const int count = qMin(m_wall->GetWndCount(), kWindows);
        for (int i = 0; i < count; ++i) {
            client->setPlaybackPos(static_cast<HWND>(m_wall->GetWndHandle(i)), time);
        }
    } else if (index >= 0 && index < kWindows) {
        client->setPlaybackPos(static_cast<HWND>(m_wall->GetWndHandle(index)), time);
    }
}

void CPlayBackPanel::updateTimes(QDateTime begin, QDateTime end, int index) {
    // Recorded ranges are added to the row here, while onPlayTimes marks the range being played as
    // a highlight.
    m_timePanel->addTime(index, begin, end);
}

void CPlayBackPanel::clearTimes(int index) {
    m_timePanel->clear(index);
}

void CPlayBackPanel::clearTimes() {
    clearTimes(-1);
}

void CPlayBackPanel::onPlayTimes(QDateTime begin, QDateTime end, int index) {
    m_timePanel->addHighlight(index, begin, end);
}

void CPlayBackPanel::onPlayBackProcess(int index, QDateTime time) {
    m_timePanel->setCurrentTime(index, time);
}

// ---- Playback events ----

void CPlayBackPanel::onPlayPlayed(HWND) {
    // The bar describes the active window, so the window that the signal names is not used. After
    // onPlay has moved on to the next window, the bar therefore shows that one, disabled if
    // nothing plays there.
    CPlayWndInfo* info = recordOf(m_wall->GetActiveWnd());
    if (info && info->playHandle != 0) {
        m_bar->setControlsEnabled(true);
        // The record's speed field holds the volume, 0 to 100. The playback speed is
        // pbs.speedLevel.
        m_bar->setVoiceState(info->sound != 0, info->speed);
    } else {
        m_bar->setControlsEnabled(false);
    }
}

void CPlayBackPanel::onPlayFailed(HWND window, int code) {
    if (!window) {
        window = static_cast<HWND>(m_wall->GetActiveWnd());
    }
    // Code 0 is not a failure, and whatever message the window shows stays.
    if (code == 0) {
        return;
    }
    m_wall->ShowWndMessage(window, playbackpage::failureText(code));
}

void CPlayBackPanel::onPlayBackClosed(QString channelId, HWND window) {
    const int index = m_wall->GetWndIndex(window);
    // A window that is not on the wall has a negative index and no row to clear.
    if (index >= 0) {
        m_timePanel->setRowText(index, QString());
    }
    m_wall->ShowWndMessage(window, QString());
    // The bar is reset only when the closed window is the active one; the end of a playback in
    // another window must not disable the controls of the one in use.
    if (window && window == CPlayWndManager::instance()->activePlaybackWindow) {
        m_bar->setSpeedTip(QString());
        m_bar->setControlsEnabled(false);
    }
    // The map marks devices, not channels: the marker of the channel's device goes.
    if (CPlayWndManager::instance()->getChannel(channelId)) {
        m_map->cleanGpsLocation(CClient::instance()->getDeviceIdOfChannel(channelId));
    }
    update();
}

void CPlayBackPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Brings the map back if it was open when the page was hidden. onShowMapView toggles, which
    // shows the map here because hideEvent left it hidden.
    if (m_mapWasShown) {
        onShowMapView(true);
        m_mapWasShown = false;
    }
}

void CPlayBackPanel::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    CClient* client = CClient::instance();
    const int count = qMin(m_wall->GetWndCount(), kWindows);
    for (int i = 0; i < count; ++i) {
        CPlayWndInfo* info = recordOf(m_wall->GetWndHandle(i));
        // Hiding the page ends what its windows play, pictures included, since onPlayPicture sets
        // the playing field too.
        if (info && info->playing != 0) {
            client->closePlayback(info->window, false);
        }
    }
    client->closePlaybackSound(CPlayWndManager::instance()->playbackSoundWindow);
    // Has to be set before the map is hidden: eventFilter sees that hide at once and, with the
    // flag up, keeps the map buttons ticked for the page's return.
    m_mapWasShown = m_map->isVisible();
    if (m_mapWasShown) {
        m_map->hide();
    }
}

bool CPlayBackPanel::eventFilter(QObject* watched, QEvent* event) {
    // Unticks the map buttons when the map is hidden on its own. A hide that comes with the page's
    // is left out through m_mapWasShown. The event is not consumed.
    if (watched == m_map && event->type() == QEvent::Hide && !m_mapWasShown) {
        m_showMap->setChecked(false);
        m_bar->setMapChecked(false);
    }
    return QFrame::eventFilter(watched, event);
}

// ---- Map window ----

void CPlayBackPanel::onShowMapView(bool show) {
    // The argument sets the tick of this button and nothing else. Whether the map is shown or
    // hidden follows from its present state, so a caller that wants it shown tests isHidden()
    // first, as onPlaybackPath does.
    m_showMap->setChecked(show);
    if (m_map->isHidden()) {
        // The map window takes the 300 pixels right of the page, moving the page left (even
        // partly off the screen) when the screen has no room for both.
        QRect r = geometry();
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        // For a page 1500 wide at left 200 on a 1920 wide screen, the right edge is 1699 and the
        // gap 220. The page then moves left by 80 to 120, and the map fills pixels 1620 to 1919.
        const int gap = a.right() - r.right();
        if (!m_title->isMaximized() && gap < kMapWidth) {
            r.moveLeft(r.left() - (kMapWidth - gap));
            if (r.left() < 0) {
                r.moveLeft(0);
            }
        }
        // Covers a page too wide to sit beside the map. One of 1700 at left 100 has been moved to
        // 0 above; 1920 - 1700 leaves 220, so its right edge goes from 1699 to 1399 and its left
        // edge to -300.
        if (a.width() - r.width() < kMapWidth) {
            r.moveRight(r.right() - kMapWidth);
        }
        setGeometry(r);
        // right() is the last pixel inside the page, so the map starts one pixel further and does
        // not overlap it.
        m_map->setGeometry(r.right() + 1, r.top(), kMapWidth, r.height());
    }
    m_map->setVisible(m_map->isHidden());
}

void CPlayBackPanel::onPlaybackPath() {
    // The test is needed because onShowMapView toggles: called with the map open, it would close
    // it.
    if (m_map->isHidden()) {
        onShowMapView(true);
    }
    // The old path is removed first, so that the points below do not continue it.
    m_map->cleanGpsPath(QString());
    CClient* client = CClient::instance();
    const QList<P_Client_GpsPoint> points = client->getPathPoints();
    // Without points the map keeps its present centre; first() must not be called on an empty
    // list.
    if (!points.isEmpty()) {
        m_map->setCenter(points.first().latitude, points.first().longitude);
    }
    for (const P_Client_GpsPoint& point : points) {
        m_map->setGpsPath(QString(), point.latitude, point.longitude);
    }
    client->queryPath();
}

// ---- Window controls ----

void CPlayBackPanel::showSpeedText(int index, int speed) {
    // A negative index stands for the time panel's current row.
    if (index < 0) {
        index = m_timePanel->currentRow();
    }
    const QString text = playbackpage::speedText(speed);
    m_timePanel->setRowText(index, text);
    // The bar has one tip for all windows, so when onCommanded calls this for a group, the text of
    // the last window stays.
    m_bar->setSpeedTip(text);
}

void CPlayBackPanel::onCommanded(int code) {
    // Handled before the window is looked at, so the map can be opened and closed with nothing
    // playing.
    if (code == CPlayBackBar::ShowMap) {
        onShowMapView(false);
        return;
    }
    HWND window = static_cast<HWND>(m_wall->GetActiveWnd());
    CPlayWndInfo* rec = recordOf(window);
    // With nothing to control in the active window the command is dropped, and the bar is disabled
    // to match.
    if (!rec || rec->pbs.state == 0) {
        m_bar->setControlsEnabled(false);
        return;
    }
    CPlayWndManager* registry = CPlayWndManager::instance();
    unsigned command = 0;
    switch (code) {
        case CPlayBackBar::Play:
            // While playing at a changed speed, Play returns to normal speed; in other states it
            // resumes. At level 2 in state 1 it sends kNormalSpeed, at level 2 in state 2 it sends
            // kResume.
            command = rec->pbs.speedLevel != 0 && rec->pbs.state == 1 ? kNormalSpeed : kResume;
            break;
        case CPlayBackBar::Stop:
            // Stopping any window of a group stops the whole group. The method returns here
            // because there is no command to send and no speed left to show.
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
            // At the top level, 3 (x8), another press goes back to normal speed instead of further
            // up.
            command = rec->pbs.speedLevel < 3 ? kFaster : kNormalSpeed;
            break;
        case CPlayBackBar::Slower:
            // Levels from -1 up send kSlower; at -2 (1/4) or below the press goes back to normal
            // speed.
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
    // The command was chosen from the active window's record, and in a group every playing window
    // gets that same one, whatever its own speed or state.
    if (registry->playbackMultiPlayed) {
        for (CPlayWndInfo* info : playingRecords()) {
            client->playbackControl(info->window, command);
        }
    } else {
        client->playbackControl(window, command);
    }
    // Read after the command has been sent, so the button shows the state now on record and not
    // the tick that the click itself made.
    m_bar->setPaused(pausedState(rec->pbs.state));
    if (registry->playbackMultiPlayed) {
        // The list is taken anew, so a window whose playback ended during the command gets no
        // speed text.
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
    // The two negative marks have to be tested first; what is left is a slider value from 0 to
    // 100.
    if (value == CPlayBackBar::kSoundOn) {
        onSound(true);
    } else if (value == CPlayBackBar::kSoundOff) {
        onSound(false);
    } else {
        onVolume(value);
    }
}

void CPlayBackPanel::onSound(bool on) {
    HWND window = static_cast<HWND>(m_wall->GetActiveWnd());
    CPlayWndInfo* rec = recordOf(window);
    if (!rec) {
        return;
    }
    CClient* client = CClient::instance();
    if (on) {
        // The record changes only when the sound really opened. After a failure the call at the
        // end puts the bar's tick back to what the record says.
        if (client->openPlaybackSound(window) >= 0) {
            rec->sound = 1;
            // Opening the sound starts it at full volume; the field named speed is the volume.
            rec->speed = 100;
        }
    } else {
        client->closePlaybackSound(window);
        rec->sound = 0;
        rec->speed = 100;
    }
    // Moving the slider to 100 sends a volume command back here. onVolume finds the same value on
    // record and drops it, which is why the record is updated first.
    m_bar->setVoiceState(rec->sound != 0, rec->speed);
}

void CPlayBackPanel::onVolume(int volume) {
    HWND window = static_cast<HWND>(m_wall->GetActiveWnd());
    CPlayWndInfo* rec = recordOf(window);
    // The client is called last, only when the sound is on and the volume differs, and the new
    // value is recorded only if the client took it. So the volume 0 that the bar sends while the
    // sound is off changes nothing.
    if (rec && rec->sound && volume != rec->speed &&
        CClient::instance()->setPlaybackVolume(window, volume) >= 0) {
        rec->speed = volume;
    }
}

void CPlayBackPanel::onCapture() {
    CClient::instance()->capturePlayback(static_cast<HWND>(m_wall->GetActiveWnd()));
}

void CPlayBackPanel::onRecord(bool on) {
    HWND window = static_cast<HWND>(m_wall->GetActiveWnd());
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
    // Set before anything else, also for an empty window, because onPlayBackClosed compares
    // against it to decide whether to reset the bar.
    registry->activePlaybackWindow = window;
    CPlayWndInfo* rec = recordOf(window);
    // An idle window has no sound of its own, so the sound of the window left behind is closed and
    // the bar goes quiet and disabled.
    if (!rec || rec->playing == 0) {
        client->closePlaybackSound(registry->playbackSoundWindow);
        m_bar->setVoiceState(false, 0);
        m_bar->setControlsEnabled(false);
        return;
    }
    m_bar->setPaused(pausedState(rec->pbs.state));
    m_bar->setControlsEnabled(true);
    showSpeedText(rec->index, rec->pbs.speedLevel);
    // The sound follows the active window, one window at a time. If this window wants sound and
    // already has it, nothing is reopened; otherwise the other window's sound is closed first.
    if (rec->sound) {
        if (registry->playbackSoundWindow != window) {
            if (registry->playbackSoundWindow) {
                client->closePlaybackSound(registry->playbackSoundWindow);
            }
            client->openPlaybackSound(window);
            // The volume is applied after opening, from the record, so a window last set to 40 is
            // heard at 40 again.
            client->setPlaybackVolume(window, rec->speed);
        }
    } else if (registry->playbackSoundWindow) {
        client->closePlaybackSound(registry->playbackSoundWindow);
    }
    m_bar->setVoiceState(rec->sound != 0, rec->speed);
}

void CPlayBackPanel::onRightClicked(void* hwnd) {
    CPlayWndInfo* rec = recordOf(hwnd);
    QMenu menu(this);
    const auto add = [&menu](const char* key, int code) {
        QAction* action = menu.addAction(uiText(key));
        // The code is kept as the action's data, since onMenuTriggered gets only the action and
        // not the key.
        action->setData(code);
        return action;
    };
    add("Video.CloseAllWindows", kCloseAll);
    menu.addSeparator();
    if (rec && rec->playing != 0) {
        add("Video.CloseWindow", kCloseWindow);
        CDevice* device = findDeviceOfChannel(rec->channelId);
        // Audio, capture and record are left out for devices of manufacturer 2. A channel whose
        // device is not found still gets them.
        if (!device || device->getManufacturer() != 2) {
            // Kind 6 is the mark that onPlayPicture sets; a still picture keeps the three entries
            // visible but disabled.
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
    floating->setChecked(m_wall->IsWndFloating(hwnd));
    connect(&menu, &QMenu::triggered, this, &CPlayBackPanel::onMenuTriggered);
    // Runs until the menu closes, so the chosen entry is carried out inside this call, while the
    // local menu still exists.
    menu.exec(QCursor::pos());
    disconnect(&menu, &QMenu::triggered, this, &CPlayBackPanel::onMenuTriggered);
}

void CPlayBackPanel::onMenuTriggered(QAction* action) {
    CPlayWndManager* registry = CPlayWndManager::instance();
    switch (action->data().toInt()) {
        case kCloseWindow:
            // Windows of a group close together, as with the bar's Stop button.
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
            m_wall->setWndFloating(m_wall->GetActiveWnd(), action->isChecked());
            break;
        case kCapture:
            onCapture();
            break;
        case kRecord:
            // A checkable action has already changed its tick when triggered() arrives, so
            // isChecked() is the wanted new state, here as for floating and audio.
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
    // An outline is drawn only over a window that is playing something.
    if (rec && rec->playing != 0) {
        m_wall->ShowRegionOutline(window, first, second);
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
    // The tests run in this order, so the wall is asked to show the file only when it has a name
    // and exists; a negative result means that it could not be shown.
    if (file.isEmpty() || !QFileInfo::exists(file) || m_wall->PlayPicture(window, file) < 0) {
        // A window that showed an earlier picture no longer does: reset its record and row too.
        onStopPicture(window);
        // Comes after the reset, so that the failure text is the last thing set on the window.
        m_wall->ShowWndMessage(window, playbackpage::failureText(kOpenFileError));
        return;
    }
    m_wall->ShowWndMessage(window, QString());
    // These fields make the window count as in use: onActiveWnd enables the bar, onPlay closes the
    // picture before reusing the window, and kind 6 limits the window menu.
    rec->playing = 2;
    rec->state = 1;
    rec->pbs.kind = 6;
    rec->pbs.state = 1;
}

// Undoes the four record fields that onPlayPicture sets, so a field added there needs its reset
// here. It answers the client's stop signal and also serves as the failure path of onPlayPicture,
// where the window may never have shown a picture.
void CPlayBackPanel::onStopPicture(HWND window) {
    CPlayWndInfo* rec = recordOf(window);
    if (!rec) {
        return;
    }
    m_wall->StopPicture(window);
    rec->playing = 0;
    rec->state = 0;
    rec->pbs.kind = 0;
    rec->pbs.state = 0;
    // Empties the window's time panel row by way of the client's signal, using the index from the
    // record.
    CClient::instance()->emitClearTimes(rec->index);
}
