#pragma once
// The playback page: a frameless window with the search form, the result list and the download
// list on the left, the playback box (four playback windows, the control bar and the time panel)
// and beside it the map window of the vehicle's track. The page lays these out and wires them:
// what the form and the result list ask to play goes to the box, downloads to the controller,
// the track to the map. The window controls are the box's; the page's slots of the same names
// hand them on. The embedded build has no map window and no track. It never calls the SDK. GUI
// thread only.

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QString>

#include "client/controller/SdkMetaTypes.h"
#include "client/playback/RecordSelection.h"
#include "client/playback/page/PlaybackBox.h"

class QAction;
class CDownloadListMenu;
class CLogoTitle;
class CMapView;
class CPlayBackBar;
class CPlaybackLeftPanel;
class CPlaybackOption;
class CSearchResultPanel;
class CTableView;
class CTimePanel;
class CVideoWnd;
class QToolButton;
class QVBoxLayout;

class CPlayBackPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWindows = CPlaybackBox::kWindows;

    explicit CPlayBackPanel(QWidget* parent = nullptr);
    ~CPlayBackPanel() override;

    // Shows the speed text in the row of the window (a negative index: the current row) and as
    // the bar's speed tooltip.
    void showSpeedText(int index, int speed);

    CLogoTitle* titleBar() const { return m_title; }
    CPlaybackLeftPanel* leftPanel() const { return m_left; }
    CPlaybackOption* searchForm() const { return m_option; }
    CSearchResultPanel* resultPanel() const { return m_results; }
    CTableView* downloadList() const { return m_downloads; }
    CPlaybackBox* playbackBox() const { return m_box; }
    CVideoWnd* wall() const { return m_box->wall(); }
    CPlayBackBar* controlBar() const { return m_box->controlBar(); }
    CTimePanel* timePanel() const { return m_box->timePanel(); }
    CMapView* mapView() const { return m_map; }
    QToolButton* showMapButton() const { return m_showMap; }
    const RecordSelection& selection() const { return m_selection; }
    int searchSource() const { return m_source; }
    int recordType() const { return m_recordType; }

public slots:
    void onSearched(QDate date, int source, int recordType, QStringList texts, bool found);
    void onPlay();
    void onPlayByTime(QList<QModelIndex>& channels, QDateTime begin, QDateTime end, int source,
                      int recordType);
    void onDownloadByTime(QList<QModelIndex>& channels, QDateTime begin, QDateTime end, int source,
                          int recordType);
    void onDownload();
    void onClosePlay(HWND window);
    void onClosePlay();
    void onCloseAll();
    void onCapture();
    void onRecord(bool on);
    void onSound(bool on);
    void onVolume(int volume);
    void onSetPlayPos(int index, QDateTime time);
    void onCommanded(int code);
    void onCommanded(int code, int value);
    void onMultyPlay(bool on);
    // Toggles the map window (placing it first when it is hidden), whatever show says.
    void onShowMapView(bool show);
    void onPlaybackPath();
    void onLocalRange(void* window, QPoint from, QPoint to, int width, int height);
    void onRectanglePoint(void* window, QPoint first, QPoint second);
    void onRightClicked(void* window);
    void onMenuTriggered(QAction* action);
    void onActiveWnd(void* window);
    void onSelectAll();
    void onResultTableClicked(const QModelIndex& index);
    void cleanSelection();
    void updateTimes(QDateTime begin, QDateTime end, int index);
    void clearTimes(int index);
    void clearTimes();
    void onPlayTimes(QDateTime begin, QDateTime end, int index);
    void onPlayPicture(HWND window);
    void onStopPicture(HWND window);
    void onPlayPlayed(HWND window);
    void onPlayFailed(HWND window, int code);
    void onPlayBackProcess(int index, QDateTime time);
    void onPlayBackClosed(QString channelId, HWND window);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTitle(QVBoxLayout* page);
    void buildBody(QVBoxLayout* page);
    void buildLeftPages();
    void buildMap();
    // The searched track on the map window: the old one goes, the map centres on its first point.
    void drawPath();
    void connectForm();
    void connectController();
    // The channel id of a device-model entry (a device node gives its channel 0).
    static QString channelIdOf(const QModelIndex& entry);
    static QStringList channelIdsOf(const QList<QModelIndex>& entries);

    CLogoTitle* m_title;
    CPlaybackLeftPanel* m_left;
    CPlaybackOption* m_option;
    CSearchResultPanel* m_results;
    CTableView* m_downloads;
    CDownloadListMenu* m_downloadMenu;
    CPlaybackBox* m_box;
    QToolButton* m_showMap = nullptr;  // none in the embedded build
    CMapView* m_map = nullptr;         // none in the embedded build

    int m_source = 0;
    int m_recordType = 0;
    RecordSelection m_selection;
    bool m_mapWasShown = false;
    // Draws the searched track again once the map's page, made when the map was first opened,
    // has loaded (connected while it loads).
    QMetaObject::Connection m_pathAfterLoad;
};
