// The playback page: its layout, the wiring of form, results and box, plays and downloads, the map.

#include "client/playback/page/PlayBackPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/controller/Client.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/Skin.h"
#include "client/map/MapView.h"
#include "client/playback/PlayBackBar.h"
#include "client/playback/PlaybackOption.h"
#include "client/playback/SearchResultPanel.h"
#include "client/playback/TimePanel.h"
#include "client/widgets/TitleBar.h"

namespace {

constexpr int kMapWidth = 300;  // the map window beside the page
// The pages of the left panel.
constexpr int kSearchPage = 0;
constexpr int kResultPage = 1;
constexpr int kDownloadPage = 2;

// Shows the wait cursor until it goes out of scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The ranges of the ticked rows of the result list.
QList<CPlaybackBox::Range> tickedRanges(const QStandardItemModel* model) {
    QList<CPlaybackBox::Range> ranges;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem* item = model->item(row, 0);
        if (item && item->checkState() == Qt::Checked) {
            ranges.append({item->data(itemrole::RecordBegin).toDateTime(),
                           item->data(itemrole::RecordEnd).toDateTime()});
        }
    }
    return ranges;
}

}  // namespace

CPlayBackPanel::CPlayBackPanel(QWidget* parent)
    : QFrame(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("PlayBackPanel"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    buildTitle(page);
    buildBody(page);
    buildLeftPages();
    // The embedded build has no map window and no track playback.
    if (!isEmbeddedBuild()) {
        buildMap();
    }
    connectForm();
    connectController();
}

CPlayBackPanel::~CPlayBackPanel() {
    if (m_map) {
        m_map->removeEventFilter(this);  // its hide while the page goes reaches no page
    }
    // The box's windows end their playbacks as their children go, after this: those reports
    // must not reach a page that is gone.
    if (CClient* client = CClient::existing()) {
        client->disconnect(this);
    }
}

// ---- Layout ----

void CPlayBackPanel::buildTitle(QVBoxLayout* page) {
    m_title = new CLogoTitle(this);
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());
    m_title->setFixedHeight(56);
    m_title->setTitleColor(skinTitleColor());
    m_title->setLogoText(programWindowTitle(uiText("Title.PlayBack")));
    page->addWidget(m_title);
}

// The left panel, the box and the map button in a row; a bottom strip under them.
void CPlayBackPanel::buildBody(QVBoxLayout* page) {
    auto* body = new QFrame(this);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->setAlignment(Qt::AlignLeft);
    page->addWidget(body, 1);
    m_left = new CPlaybackLeftPanel(body);
    row->addWidget(m_left);
    m_box = new CPlaybackBox(this);
    row->addWidget(m_box);
    if (!isEmbeddedBuild()) {
        m_showMap = new QToolButton(this);
        m_showMap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_showMap->setFixedWidth(6);
        m_showMap->setToolTip(uiText("show map"));
        m_showMap->setCheckable(true);
        m_showMap->hide();
        row->addWidget(m_showMap);
    }
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("PlayBackBottomTabBar"));
    bottom->setFixedHeight(25);
    page->addWidget(bottom);
}

// Search form, result list and download list as the left panel's pages.
void CPlayBackPanel::buildLeftPages() {
    m_downloads = new CTableView(this);
    setUpDownloadList(m_downloads, CClient::instance()->downloadModel(), font());
    m_downloadMenu = new CDownloadListMenu(m_downloads, this);
    m_option = new CPlaybackOption(this);
    m_results = new CSearchResultPanel(this);
    m_left->addPage(uiText("Playback.Search"), m_option);
    m_left->addPage(uiText("Playback.Result"), m_results);
    m_left->addPage(uiText("Playback.Downloading"), m_downloads);
    m_left->setCurrentPage(kSearchPage);
    m_results->selectAllButton()->setText(uiText("Select All"));
    m_results->playButton()->setText(uiText("Playback.Play"));
    m_results->downloadButton()->setText(uiText("Playback.Download"));
    for (QToolButton* b :
         {m_results->selectAllButton(), m_results->playButton(), m_results->downloadButton()}) {
        b->setAutoRaise(true);
    }
}

// The map window of the track: a window of its own beside the page, hidden until asked for.
void CPlayBackPanel::buildMap() {
    m_map = new CMapView(this);
    // Hidden before it becomes a window of its own, so that it is never shown at start, even for
    // a moment (which would also make its web page).
    m_map->hide();
    m_map->connectPlaybackGps();
    m_map->setShowMode(true);
    m_map->linkTitleBar(m_title);
    m_map->setTitle(tr("%1-%2").arg(uiText("Title.PlayBack"), uiText("Title.Map")));
    m_map->installEventFilter(this);
    m_map->setBtnShow(false);
    m_map->setAccept(true);
}

// ---- Wiring ----

void CPlayBackPanel::connectForm() {
    if (m_showMap) {
        connect(m_showMap, &QToolButton::clicked, this, &CPlayBackPanel::onShowMapView);
    }
    connect(m_box, &CPlaybackBox::mapRequested, this, [this] { onShowMapView(false); });
    connect(m_option, &CPlaybackOption::searched, this, &CPlayBackPanel::onSearched);
    connect(m_option, &CPlaybackOption::multyPlay, this, &CPlayBackPanel::onMultyPlay);
    connect(m_option, &CPlaybackOption::playByTime, this, &CPlayBackPanel::onPlayByTime);
    connect(m_option, &CPlaybackOption::downloadByTime, this, &CPlayBackPanel::onDownloadByTime);
    connect(m_results->table(), &QAbstractItemView::clicked, this,
            &CPlayBackPanel::onResultTableClicked);
    connect(m_results->playButton(), &QToolButton::clicked, this, [this] { onPlay(); });
    connect(m_results->downloadButton(), &QToolButton::clicked, this, [this] { onDownload(); });
    connect(m_results->selectAllButton(), &QToolButton::clicked, this, [this] { onSelectAll(); });
    connect(m_results, &CSearchResultPanel::pageChanged, this, &CPlayBackPanel::cleanSelection);
}

// The box takes the reports about its windows itself; the page those about the track.
void CPlayBackPanel::connectController() {
    CClient* client = CClient::instance();
    if (m_map) {
        connect(client, &CClient::playbackPath, this, &CPlayBackPanel::onPlaybackPath);
    }
    connect(client, &CClient::playBackClosed, this, &CPlayBackPanel::onPlayBackClosed);
}

QString CPlayBackPanel::channelIdOf(const QModelIndex& entry) {
    QString id = entry.data(itemrole::NodeId).toString();
    // A device shown as a single node: its channel 0 is played.
    if (entry.data(itemrole::NodeType).toInt() == nodetype::SingleNodeDevice) {
        id = CClient::instance()->getChannelId(id, 0);
    }
    return id;
}

QStringList CPlayBackPanel::channelIdsOf(const QList<QModelIndex>& entries) {
    QStringList ids;
    for (const QModelIndex& entry : entries) {
        ids << channelIdOf(entry);
    }
    return ids;
}

// ---- Searching, playing, downloading ----

void CPlayBackPanel::onSearched(QDate date, int source, int recordType, QStringList texts,
                                bool found) {
    m_source = source;
    m_recordType = recordType;
    if (found) {
        m_left->setCurrentPage(kResultPage);
    }
    m_results->channelLabel()->setText(texts.value(0));
    m_results->timeLabel()->setText(texts.value(1));
    timePanel()->setDate(date);
    recordpick::resetSelection(m_selection);
}

void CPlayBackPanel::onPlay() {
    auto* model = qobject_cast<QStandardItemModel*>(m_results->table()->model());
    if (!model) {
        return;
    }
    QStandardItem* first = model->item(0, 0);
    const QString channel = first ? first->data(itemrole::NodeId).toString() : QString();
    const QList<CPlaybackBox::Range> ranges = tickedRanges(model);
    if (ranges.isEmpty()) {
        return;
    }
    WaitCursor wait;
    if (CPlayWndManager::instance()->playbackMultiPlay) {
        m_box->playRangesInEach(channelIdsOf(m_option->selectedChannels()), ranges, m_source);
    } else if (!channel.isEmpty()) {
        m_box->playRangesInActive(channel, ranges, m_source, m_recordType);
    }
}

void CPlayBackPanel::onPlayByTime(QList<QModelIndex>& channels, QDateTime begin, QDateTime end,
                                  int source, int recordType) {
    if (channels.isEmpty()) {
        return;
    }
    WaitCursor wait;
    m_source = source;
    timePanel()->setDate(begin.date());
    if (CPlayWndManager::instance()->playbackMultiPlay) {
        m_box->playTimeInEach(channelIdsOf(channels), begin, end, source, recordType);
    } else {
        m_box->playTimeInActive(channelIdOf(channels.first()), begin, end, source, recordType);
    }
}

void CPlayBackPanel::onDownloadByTime(QList<QModelIndex>& channels, QDateTime begin, QDateTime end,
                                      int source, int recordType) {
    if (channels.size() != 1) {
        showPromptBox(this, QStringLiteral("Tip.please choose right channel"));
        return;
    }
    const QString id = channelIdOf(channels.first());
    if (id.isEmpty()) {
        return;
    }
    QPair<QDateTime, QDateTime> span{begin, end};
    CClient::instance()->downloadRecord(id, &span, source, recordType, nullptr, QString());
    m_left->setCurrentPage(kDownloadPage);
}

void CPlayBackPanel::onDownload() {
    CClient* client = CClient::instance();
    for (const RecordItem& record : m_selection.selected) {
        QPair<QDateTime, QDateTime> span{record.begin, record.end};
        client->downloadRecord(record.channelId, &span, m_source, m_recordType, nullptr,
                               record.name);
    }
    m_left->setCurrentPage(kDownloadPage);
}

void CPlayBackPanel::onSelectAll() {
    recordpick::onSelectAll(m_selection, m_results->table()->model());
}

void CPlayBackPanel::onResultTableClicked(const QModelIndex& index) {
    recordpick::onResultTableClicked(m_selection, index);
}

void CPlayBackPanel::cleanSelection() {
    recordpick::cleanSelection(m_selection);
}

void CPlayBackPanel::onMultyPlay(bool on) {
    CPlayWndManager::instance()->playbackMultiPlay = on;
}

// ---- Showing and hiding ----

void CPlayBackPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (m_mapWasShown) {
        onShowMapView(true);
        m_mapWasShown = false;
    }
}

void CPlayBackPanel::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    m_box->closeAllPlayback();
    m_mapWasShown = m_map && m_map->isVisible();
    if (m_mapWasShown) {
        m_map->hide();
    }
    CClient* client = CClient::existing();
    if (m_map && client) {
        // A track search still reading would open the map beside a page that is gone.
        client->endPathSearch();
    }
}

bool CPlayBackPanel::eventFilter(QObject* watched, QEvent* event) {
    if (m_map && watched == m_map && event->type() == QEvent::Hide) {
        // The video box the map opened goes with the map window, closed by the operator or
        // hidden with the page: hidden, its videos stopped.
        m_map->closeVideoBox();
        if (!m_mapWasShown) {
            m_showMap->setChecked(false);
            controlBar()->setMapChecked(false);
            // Closed by the operator: a track search still reading opens it no more.
            if (CClient* client = CClient::existing()) {
                client->endPathSearch();
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- Map window ----

void CPlayBackPanel::onShowMapView(bool show) {
    if (!m_map) {
        return;
    }
    m_showMap->setChecked(show);
    if (m_map->isHidden()) {
        // The map window takes the 300 pixels right of the page, moving the page left (even
        // partly off the screen) when the screen has no room for both.
        QRect r = geometry();
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        const int gap = a.right() - r.right();
        if (!m_title->isMaximized() && gap < kMapWidth) {
            r.moveLeft(r.left() - (kMapWidth - gap));
            if (r.left() < 0) {
                r.moveLeft(0);
            }
        }
        if (a.width() - r.width() < kMapWidth) {
            r.moveRight(r.right() - kMapWidth);
        }
        setGeometry(r);
        m_map->setGeometry(r.right() + 1, r.top(), kMapWidth, r.height());
    }
    m_map->setVisible(m_map->isHidden());
}

void CPlayBackPanel::onPlaybackPath() {
    if (!m_map) {
        return;
    }
    if (m_map->isHidden()) {
        onShowMapView(true);
    }
    drawPath();
    if (!m_map->pageLoaded() && !m_pathAfterLoad) {
        // The map's page is made when the map is first opened, often by this search: what it is
        // told while it loads goes to the blank document before it, so the track is drawn again
        // once the page has loaded.
        m_pathAfterLoad = connect(
            m_map, &CMapView::loadFinished, this,
            [this](bool ok) {
                disconnect(m_pathAfterLoad);
                if (ok) {
                    drawPath();
                }
            },
            Qt::QueuedConnection);
    }
    CClient::instance()->queryPath();
}

void CPlayBackPanel::drawPath() {
    m_map->cleanGpsPath(QString());
    const QList<P_Client_GpsPoint> points = CClient::instance()->getPathPoints();
    if (!points.isEmpty()) {
        m_map->setCenter(points.first().latitude, points.first().longitude);
    }
    for (const P_Client_GpsPoint& point : points) {
        m_map->setGpsPath(QString(), point.latitude, point.longitude);
    }
}

void CPlayBackPanel::onPlayBackClosed(QString channelId, HWND window) {
    m_box->onPlayBackClosed(window);
    // The map marks devices, not channels: the marker of the channel's device goes.
    if (m_map && CPlayWndManager::instance()->getChannel(channelId)) {
        m_map->cleanGpsLocation(CClient::instance()->getDeviceIdOfChannel(channelId));
    }
    update();
}

// ---- The box's window controls, under the page's names ----

void CPlayBackPanel::showSpeedText(int index, int speed) {
    m_box->showSpeedText(index, speed);
}
void CPlayBackPanel::onClosePlay(HWND window) {
    m_box->onClosePlay(window);
}
void CPlayBackPanel::onClosePlay() {
    m_box->onClosePlay();
}
void CPlayBackPanel::onCloseAll() {
    m_box->onCloseAll();
}
void CPlayBackPanel::onCapture() {
    m_box->onCapture();
}
void CPlayBackPanel::onRecord(bool on) {
    m_box->onRecord(on);
}
void CPlayBackPanel::onSound(bool on) {
    m_box->onSound(on);
}
void CPlayBackPanel::onVolume(int volume) {
    m_box->onVolume(volume);
}
void CPlayBackPanel::onSetPlayPos(int index, QDateTime time) {
    m_box->onSetPlayPos(index, time);
}
void CPlayBackPanel::onCommanded(int code) {
    m_box->onCommanded(code);
}
void CPlayBackPanel::onCommanded(int code, int value) {
    m_box->onCommanded(code, value);
}
void CPlayBackPanel::onLocalRange(void* window, QPoint from, QPoint to, int width, int height) {
    m_box->onLocalRange(window, from, to, width, height);
}
void CPlayBackPanel::onRectanglePoint(void* window, QPoint first, QPoint second) {
    m_box->onRectanglePoint(window, first, second);
}
void CPlayBackPanel::onRightClicked(void* window) {
    m_box->onRightClicked(window);
}
void CPlayBackPanel::onMenuTriggered(QAction* action) {
    m_box->onMenuTriggered(action);
}
void CPlayBackPanel::onActiveWnd(void* window) {
    m_box->onActiveWnd(window);
}
void CPlayBackPanel::updateTimes(QDateTime begin, QDateTime end, int index) {
    m_box->updateTimes(begin, end, index);
}
void CPlayBackPanel::clearTimes(int index) {
    m_box->clearTimes(index);
}
void CPlayBackPanel::clearTimes() {
    m_box->clearTimes();
}
void CPlayBackPanel::onPlayTimes(QDateTime begin, QDateTime end, int index) {
    m_box->onPlayTimes(begin, end, index);
}
void CPlayBackPanel::onPlayPicture(HWND window) {
    m_box->onPlayPicture(window);
}
void CPlayBackPanel::onStopPicture(HWND window) {
    m_box->onStopPicture(window);
}
void CPlayBackPanel::onPlayPlayed(HWND window) {
    m_box->onPlayPlayed(window);
}
void CPlayBackPanel::onPlayFailed(HWND window, int code) {
    m_box->onPlayFailed(window, code);
}
void CPlayBackPanel::onPlayBackProcess(int index, QDateTime time) {
    m_box->onPlayBackProcess(index, time);
}
