#pragma once
// CClient: the one controller between the client's pages and the SDK.

#include <QDateTime>
#include <QMap>
#include <QModelIndex>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QRecursiveMutex>
#include <QSet>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

#include "client/controller/ClientCodes.h"
#include "client/controller/SdkMetaTypes.h"
#include "client/controller/devices/DeviceTreeModel.h"
#include "client/controller/gps/GpsTracks.h"
#include "client/controller/settings/LocalSettings.h"

class CAlarmManager;
class CClientPrivate;
class COrganizationPrintAhead;
struct PrintedOrganization;
class CDeviceManager;
class CDevice;
class CPlayWndInfo;
class CLiveVideo;
class CWindowFiles;
class CPlayback;
class CRecordSearch;
class CDownloadQueue;
struct DownloadItem;
class CYQOrganization;
class XMLCruiseConfigParser;
class QAction;
class CClientDocuments;
class CClientSettings;
class XMLMonitorSchemeParser;
class XMLAlarmGlobalParser;
class XMLAlarmEnableParser;
class XMLAlarmLinkParser;
class XMLAlarmSchemeParser;
class AlarmLinkType;
class CXmlDecoderPreProgramManager;
class CXmlCameraLayoutManager;

// The desktop client's one controller between the pages and the SDK: every P_Client_* call of
// the user interface is made by one of its methods, and every SDK notification reaches the
// pages as one of its signals, on the GUI thread. It owns the device model and its three tree
// models, the local settings and the mail sender. Created by the first instance() call on the
// GUI thread; every method runs there.
class CClient : public QObject {
    Q_OBJECT

public:
    // Exit code of the event loop that asks main to start the program again with "-Auto".
    static constexpr int kRestartExitCode = 773;

    static CClient* instance();
    // The controller when one exists, else null (never creates one).
    static CClient* existing() { return m_instance; }
    static void release();
    // True between init() and clearUp().
    static bool isRunning();
    // The existing controller's alarm service (alarm logs, linked videos, map alarms, the alarm
    // sound) that the pages connect to; null without a controller or once clearUp() ran. Owned
    // by the controller; GUI thread.
    static CAlarmManager* alarms();

    ~CClient() override;

    // Starts the SDK and registers the callbacks; once, before any other SDK call.
    int init();
    // Stops the SDK and frees the controller's state; also run by the destructor.
    void clearUp();

    QString getVersion() const;
    // The link to the CMS as the last status messages left it: up, lost (the windows were
    // closed and the layout saved), or lost with the SDK's re-login refused since.
    enum class CmsLink { Up, Lost, ReloginRefused };
    CmsLink cmsLink() const;
    // False while the device's online state is not known again since the link was lost: the
    // re-login empties the SDK's status table, and every device reads offline until the answer
    // to its status query (asked once the link is back) has come as a status message.
    bool deviceStatusKnown(const QString& deviceId) const;

    // P_Client_LoginServer; the SDK's result unchanged. A login starts the organisation's print
    // on a thread of its own, which the next rebuild of the device model takes (see
    // COrganizationPrintAhead).
    int login(const QString& server, const QString& port, const QString& user,
              const QString& password);

    // Name lookups on the device model.
    QString getDeviceName(const QString& deviceId) const;
    QString getChannelName(const QString& channelId) const;
    QString getDeviceNameOfChannel(const QString& channelId) const;
    QString getDeviceIdOfChannel(const QString& channelId) const;
    QString getChannelId(const QString& deviceId, int number) const;
    bool isSingleChannelDevice(const QString& deviceId) const;
    // P_Client_GetDeviceStatus: 1 online, 0 offline, -52, -53.
    int getDeviceStatus(const QString& deviceId) const;

    CDeviceManager* deviceManager() const { return m_deviceManager; }
    // The three device trees: live (view 0), checkable (view 1), alarm (view 2).
    CDeviceTreeModel* getDeviceModel() { return &m_treeModels[0]; }
    CDeviceTreeModel* getCheckableDeviceModel() { return &m_treeModels[1]; }
    CDeviceTreeModel* getAlarmDeviceModel() { return &m_treeModels[2]; }

    // The live and playback windows' snapshot and recording files, and the clock.
    CWindowFiles* windowFiles() const { return m_files.get(); }

    // ---- Live video and window actions: forwards to CLiveVideo (live/LiveVideo.h) ----
    CLiveVideo* live() const { return m_live; }
    QStandardItemModel* getPresetModel();
    QStandardItemModel* getCruiseModel();
    XMLCruiseConfigParser* getCruiseConfig();
    QString cruiseConfigChannel() const;
    void openVideoByIndex(int index, const QString& id, int stream, int openType);
    void closeVideoByIndex(int index);
    bool adjustColor(HWND window, int brightness, int contrast, int saturation, int hue);
    void ptzControl(QString id, int command, int value);
    int ptzControlEx(const QString& channelId, int command, int p1, int p2, int p3);
    void getPTZTourData(const QString& channelId);
    void closePlaybackSound(HWND window);
    void setRecordCheckInterval(int ms);

    // ---- Local settings, alarm sounds, mail settings and notice mails: forwards to
    // CClientSettings (settings/ClientSettings.h) ----
    CClientSettings* settings() const { return m_settings; }
    LocalSettings* localSettings();
    bool multiPage() const;
    int loadLocalSettings();
    int saveLocalSettings();
    int commitLocalSettings(const LocalSettings& wanted);
    void loadAlarmSoundPaths();
    AlarmSoundMap& alarmSoundFiles();
    bool setEmailConfig(EmailConfig config, bool alarmEmail, bool offlineEmail);
    void getEmailConfig(EmailConfig* out) const;
    void sendAlarmEmail(const QString& alarmText, CDevice* device, const QString& channelId);
    void sendOfflineEmail(const QString& text, CDevice* device);
    // The clock of the mails' "Triggering Time", the windows' file names and recording starts
    // and the log entries (local time; now by default). Held by windowFiles().
    void setClock(std::function<QDateTime()> clock);

    // Record-type names: mode 2 maps a platform record-type code first.
    static QString recordTypeText(int type, int mode);
    static int recordTypeIndex(int code);
    QString formatSdkTime(const P_Client_TIME& time) const;

    // ---- Record search by file, page by page: forwards to CRecordSearch
    // (playback/RecordSearch.h) ----
    CRecordSearch* recordSearch() const;
    int queryRecordByFile(QList<QModelIndex> channels, QDateTime begin, QDateTime end, int source,
                          int recordType);
    int queryNextPage();
    int queryPrevPage();
    int checkRecordByTime(QModelIndex channel, QDateTime begin, QDateTime end, int source,
                          int recordType);
    int loadRecordTimes(QString channelId, QDateTime begin, QDateTime end, int source,
                        int recordType, int windowIndex);
    void emitRecordTimes(int windowIndex);
    void emitPlayTimes(int windowIndex);
    void resetRecordQuery();
    void showQueryError(int code, QString channelName);
    bool addRecordRow(QString channelId, P_Client_RecordFileInfo* entry, int row);
    // The search result the playback page shows.
    QStandardItemModel* resultModel();

    // ---- Playback in the playback page's windows, the 500 ms worker and the playback state
    // lock: forwards to CPlayback (playback/Playback.h), which owns the record search and the
    // download queue ----
    CPlayback* playback() const { return m_playback; }
    void playbackByFile(HWND window, QString channelId, QList<QPair<QDateTime, QDateTime>> ranges,
                        int, int source, int recordType);
    void playbackByTime(HWND window, QString channelId, int mode, int source, int recordType,
                        QDateTime begin, QDateTime end);
    int startPlaybackByTime(HWND window, const char* channelId, int source, int recordType,
                            P_Client_TIME begin, P_Client_TIME end);
    void stopPlayback(QString channelId, bool keepTimes, int downloadFlag);
    void closePlayback(HWND window, bool keepTimes);
    void setPlaybackPos(HWND window, QDateTime time);
    void movePlaybackPos(QString channelId, QDateTime time);
    void playbackControl(HWND window, unsigned command);
    int openPlaybackSound(HWND window);
    int setPlaybackVolume(HWND window, int volume);
    void capturePlayback(HWND window);
    void startPlaybackRecord(HWND window);
    void stopPlaybackRecord(HWND window);
    void selectedRangeVideo(HWND window, QPoint from, QPoint to, int width, int height);
    void emitClearTimes(int windowIndex);
    void pollPlayTime();
    void setWorkerInterval(int ms);
    void setPlaybackRecordCheckInterval(int ms);
    // Wherever the state lock and the download-list lock are both held, the state lock is taken
    // first.
    QRecursiveMutex* playbackStateLock();

    // ---- Download queue: forwards to CDownloadQueue (playback/DownloadQueue.h) ----
    CDownloadQueue* downloadQueue() const;
    void downloadRecord(QString channelId, QPair<QDateTime, QDateTime>* range, int source,
                        int recordType, HWND window, QString text);
    int startDownloadByTime(const char* channelId, const char* file, int source, int recordType,
                            P_Client_TIME begin, P_Client_TIME end, const char* text);
    void runDownloadQueue();
    bool removeDownloadItem(QModelIndex index, int rowOffset);
    bool removeDownloadRecord(DownloadItem* item);
    bool deleteDownloadItem(DownloadItem* item);
    QStandardItemModel* downloadModel();
    QRecursiveMutex* downloadListLock();

    // ---- GPS: positions, upload switch, track queries, geofences: forwards to CGpsTracks ----
    CGpsTracks* gps() const { return m_gps; }
    int setDeviceUploadData(const QString& deviceId, int on);
    void addPathDevice(const QString& deviceId);
    void setPathTime(const QDateTime& begin, const QDateTime& end);
    int queryNextPath();
    void queryPath();
    const QList<P_Client_GpsPoint>& getPathPoints() const;
    int loadFences();
    int getFence(int id, QString& geometry);
    int modifyFence(unsigned& id, const QString& name, const QString& geometry, int type);
    int getFenceInfo(unsigned id, FenceInfo& record) const;
    QList<FenceInfo> fences() const;
    int setFenceInfo(unsigned id, const FenceInfo& info);

    // ---- Server-held documents, data blocks and monitor plans: forwards to CClientDocuments
    // (documents/ClientDocuments.h) ----
    CClientDocuments* documents() const { return m_documents; }
    XMLMonitorSchemeParser* monitorScheme();
    XMLAlarmGlobalParser* alarmGlobal();
    XMLAlarmEnableParser* alarmEnable();
    XMLAlarmLinkParser* alarmLink();
    XMLAlarmSchemeParser* alarmScheme();
    CXmlDecoderPreProgramManager* preProgramManager();
    CXmlCameraLayoutManager* cameraLayoutManager();
    void setPrintBufferBytes(int bytes);
    int loadAlarmConfig();
    int loadMonitorScheme();
    void reloadMonitorScheme();
    int loadScreenLayout();
    int loadNvrScreenLayout();
    int uploadAlarmConfig(int type);
    int saveAlarmConfig(int type, bool showSuccess);
    // 1 when blocks 3, 4 and 5 all uploaded.
    int saveAllAlarmConfig();
    int uploadMonitorScheme();
    int saveMonitorScheme();
    int uploadScreenLayout(int mode);
    int saveNvrScreenLayout(int mode);
    void updateMonitorPlanMenu();
    QList<QAction*> monitorPlanActions();
    AlarmLinkType* findAlarmLinkType(QString deviceId, int kind);
    // The picture-map document of the embedded build: the SDK asked to fetch it again, and the
    // one it holds emitted as updateEMap (1, or 0 when there is none to emit).
    int requestEmapInfo();
    int getEmapData();

    // ---- Device configuration: forwards to deviceconfig (devices/DeviceConfig.h) ----
    int getDecoderConfig(QString deviceId, int index, void* buffer, int bufferSize);
    int setDecoderConfig(QString deviceId, int index, void* buffer, int bufferSize);
    int setDecoderConfig13(QString deviceId, int windowCount, int value);
    static int splitModeOf(int windowCount);
    int modifyPassword(QString oldPassword, QString newPassword);

signals:
    void savePreview(bool);
    void restorePreview(bool);
    void videoException(HWND, QString);
    void videoOpened(QString, HWND);
    void videoClosed(QString, HWND);
    void setCenter(QString);
    void setGPS(QString, void*);
    void setPlayBackGps(QString, void*);
    void cleanGps(QString);
    void cleanPlayBackGps(QString);
    void playbackPath();
    void expand();
    void cmsServerStatus(int);
    void deviceStatusChanged(QString, int);
    void playbackPlayed(HWND);
    void playBackFiled(HWND, int);
    void playBackClosed(QString, HWND);
    void alarmCfgUpdated();
    void updateEMap(char*);
    // The alarm type as the SDK passed it: one of enum_P_Client_AlarmMsg's or any other value,
    // which that enum cannot hold.
    void alarmEmited(int, QString, int, int, int);
    void sysLog(int, QString);
    // A record range of the window with that index, for its time axis.
    void recordTimes(QDateTime, QDateTime, int);
    void recordTimes(QDateTime, QDateTime);
    void playProcess(int, QDateTime);
    void playTimes(QDateTime, QDateTime, int);
    void clearPlayTimes(int);
    void clearTimes(int);
    void playPicture(HWND);
    void stopPicture(HWND);
    // Embedded build: the operator agreed to restart after the server changed or locked the user.
    // The desktop program ends its loop with kRestartExitCode instead; embedded, the loop is the
    // host's, so the embedding starts its interface afresh (after the prompt has returned).
    void restartRequested();

public slots:
    // Rebuilds the device model from the SDK's organisation text.
    void updateDeviceInfo();
    // The size of the buffer the organisation is printed into first (64 MiB unless a test makes
    // it smaller); a larger organisation is printed again once its length is known.
    void setFirstOrganizationPrintBytes(size_t bytes);
    // For a host of the embedded build: the organisation text `xml` with the matrix devices of
    // "MatrixDeviceList.xml" in the application folder appended, printed into `out` (`length`
    // bytes, see matrixdevices::appendTo). The desktop program leaves `out` alone.
    void appendMatrixDevice(char* xml, char* out, int length);

    // ---- Live video and window actions: forwards to CLiveVideo ----
    void onOpenVideo(HWND window, QString channelId, int stream = codeOf(LiveStream::Main),
                     int openType = codeOf(LiveOpenKind::LivePage), QString text = QString());
    void onOpenVideo(HWND window, QString deviceId, uint channelNumber, int stream, int openType);
    int onCloseVideo(HWND window);
    void onCloseVideo(QString channelId);
    void onCloseVideo(QModelIndex index);
    void onCloseVideoAll();
    void onRestartVideo(QString channelId);
    void onVideoFailed(int handle);
    void onVideoClosed(int handle);
    void disconnectChannel(QString channelId);
    void reconnectedChannel(QString channelId);
    void reconnectedChannel(HWND window);
    void onOfflineReconnection(QString channelId);
    void GetPrePonitData(QString channelId);
    void onOpenPicture(QString file);
    int onOpenSound(HWND window);
    void onCloseSound(HWND window);
    void onTalk(QString deviceId);
    void onTalk(HWND window);
    void onCapture(HWND window);
    void onStartLocalRecord(HWND window);
    void onStopLocalRecord(HWND window);
    void onOSD(HWND window);
    void onOSDText(HWND window, QString text);
    void onPlayMode(HWND window, int fluency);
    void onCheckRecode();
    void onWindowDestroyed(HWND window);

    // Monitor plans, GPS, playback and mail.
    void onMonitorPlan(int index);
    void onMonitorPlan(QString name);
    // An upload text: forwards to CGpsTracks.
    void onParseGPS(QString deviceId, QByteArray data, long length, int kind = 0);
    void onPlayBackFiled(int handle, int code);
    void onSetProces(int row, int percent);
    void onDownLoadChanged();
    void closeAllPlayback();
    void onCheckPlaybackRecord();
    void onRecordModelChanged(QStandardItem* item);
    // The mail sender's failure: forwards to CClientSettings.
    void onEmailCfgErr(int code, QString server, int port, QString sender, QString password,
                       QString receiver, QString detail = QString());

private:
    explicit CClient(QObject* parent = nullptr);
    // Steps of the construction: the device model's calls back into the controller and the
    // notices of CClientPrivate.
    void wireDeviceModel();
    void connectPrivateNotices();
    // Takes every row out of the three tree models (the items stay with their nodes).
    void takeTreeRows();
    // Rebuilds the device model from the printed organisation and places its top rows.
    void applyOrganization(PrintedOrganization& organization);

    friend class CClientPrivate;

    CClientDocuments* m_documents = nullptr;    // owned (a child)
    CLiveVideo* m_live = nullptr;               // owned (a child)
    CDeviceManager* m_deviceManager = nullptr;  // owned
    size_t m_firstOrganizationPrintBytes = size_t{64} << 20;
    std::unique_ptr<COrganizationPrintAhead> m_printAhead;
    CDeviceTreeModel m_treeModels[3];       // views 0 to 2 of the device model
    CClientSettings* m_settings = nullptr;  // owned (a child)
    std::unique_ptr<CWindowFiles> m_files;  // the clock and the windows' files
    CGpsTracks* m_gps = nullptr;            // owned (a child)
    CPlayback* m_playback = nullptr;        // owned (a child)
    CClientPrivate* m_private = nullptr;    // owned

    static CClient* m_instance;
};
