#pragma once
// CClient: the one controller between the client's pages and the SDK.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QStandardItemModel>
#include <QString>

#include <memory>

#include "client/controller/ClientCodes.h"
#include "client/controller/SdkMetaTypes.h"

class AlarmLinkType;
class CAlarmManager;
class CClientDocuments;
class CClientPrivate;
class CClientSettings;
class CDevice;
class CDeviceManager;
class CDeviceTreeModel;
class CGpsTracks;
class CLiveVideo;
class CPlayback;
class CWindowFiles;
class XMLCruiseConfigParser;
struct DownloadItem;
struct EmailConfig;
struct FenceInfo;
struct LocalSettings;

// Owns the device model, its trees and the parts that make every P_Client_* call of the user
// interface; its methods forward to them, grouped by part, and every SDK notification reaches the
// pages as one of its signals. Created by the first instance() call; GUI thread only.
class CClient : public QObject {
    Q_OBJECT

public:
    // Exit code of the event loop that asks main to start the program again with "-Auto".
    static constexpr int kRestartExitCode = 773;

    static CClient* instance();
    static CClient* existing() { return m_instance; }  // null when none (never creates one)
    static void release();
    static bool isRunning();         // between init() and clearUp()
    static CAlarmManager* alarms();  // the pages' alarm service; null after clearUp()

    ~CClient() override;
    // init() starts the SDK, before any other SDK call; clearUp() (also on destruction) stops it.
    int init();
    void clearUp();

    QString getVersion() const;
    enum class CmsLink { Up, Lost, ReloginRefused };  // as the last status messages left it
    CmsLink cmsLink() const;

    // P_Client_LoginServer on a worker (CServerCalls), one at a time; login() blocks: tests only.
    bool startLogin(const QString& server, const QString& port, const QString& user,
                    const QString& password);
    int login(const QString& server, const QString& port, const QString& user,
              const QString& password);

    // ---- The device model and its trees: live (view 0), checkable (1), alarm (2) ----
    CDeviceManager* deviceManager() const { return m_deviceManager; }
    CDeviceTreeModel* getDeviceModel();
    CDeviceTreeModel* getCheckableDeviceModel();
    CDeviceTreeModel* getAlarmDeviceModel();
    QString getDeviceName(const QString& deviceId) const;
    QString getChannelName(const QString& channelId) const;
    QString getDeviceNameOfChannel(const QString& channelId) const;
    QString getDeviceIdOfChannel(const QString& channelId) const;
    QString getChannelId(const QString& deviceId, int number) const;
    bool isSingleChannelDevice(const QString& deviceId) const;
    int getDeviceStatus(const QString& deviceId) const;  // 1 online, 0 offline, -52, -53

    CWindowFiles* windowFiles() const;  // the windows' files and the clock

    // ---- Live video and window actions: CLiveVideo (live/LiveVideo.h) ----
    CLiveVideo* live() const;
    QStandardItemModel* getPresetModel();
    QStandardItemModel* getCruiseModel();
    XMLCruiseConfigParser* getCruiseConfig();
    void openVideoByIndex(int index, const QString& id, int stream, int openType);
    void closeVideoByIndex(int index);
    bool adjustColor(HWND window, int brightness, int contrast, int saturation, int hue);
    void ptzControl(QString id, int command, int value, PtzAsker asker = PtzAsker::Operator);
    int ptzControlEx(const QString& channelId, int command, int p1, int p2, int p3);
    void getPTZTourData(const QString& channelId);
    void closePlaybackSound(HWND window);

    // ---- Local settings, alarm sounds and mail: CClientSettings (settings/ClientSettings.h) --
    CClientSettings* settings() const;
    LocalSettings* localSettings();
    bool multiPage() const;
    int loadLocalSettings();
    void loadAlarmSoundPaths();
    QMap<int, QString>& alarmSoundFiles();
    void getEmailConfig(EmailConfig* out) const;
    void sendAlarmEmail(const QString& alarmText, CDevice* device, const QString& channelId);
    void sendOfflineEmail(const QString& text, CDevice* device);

    // ---- Record search by file, page by page: CRecordSearch (playback/RecordSearch.h) ----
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
    QStandardItemModel* resultModel();
    // Record-type names (mode 2 maps a platform record-type code first) and the SDK's times.
    static QString recordTypeText(int type, int mode);
    static int recordTypeIndex(int code);
    QString formatSdkTime(const P_Client_TIME& time) const;

    // ---- Playback, its worker and state lock: CPlayback (playback/Playback.h) ----
    CPlayback* playback() const;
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

    // ---- Download queue: CDownloadQueue (playback/DownloadQueue.h) ----
    void downloadRecord(QString channelId, QPair<QDateTime, QDateTime>* range, int source,
                        int recordType, HWND window, QString text);
    int startDownloadByTime(const char* channelId, const char* file, int source, int recordType,
                            P_Client_TIME begin, P_Client_TIME end, const char* text);
    void runDownloadQueue();
    bool removeDownloadItem(QModelIndex index, int rowOffset);
    bool removeDownloadRecord(DownloadItem* item);
    bool deleteDownloadItem(DownloadItem* item);
    QStandardItemModel* downloadModel();

    // ---- GPS: positions, upload, tracks, geofences: CGpsTracks (gps/GpsTracks.h) ----
    CGpsTracks* gps() const;
    int setDeviceUploadData(const QString& deviceId, int on);
    void addPathDevice(const QString& deviceId);
    void setPathTime(const QDateTime& begin, const QDateTime& end);
    int queryNextPath();
    void queryPath();
    void endPathSearch();
    const QList<P_Client_GpsPoint>& getPathPoints() const;
    int getFenceInfo(unsigned id, FenceInfo& record) const;
    QList<FenceInfo> fences() const;
    int setFenceInfo(unsigned id, const FenceInfo& info);

    // ---- Documents, monitor plans, picture map: CClientDocuments (documents/ClientDocuments.h)
    CClientDocuments* documents() const;
    int loadAlarmConfig();
    int loadMonitorScheme();
    void reloadMonitorScheme();
    int loadScreenLayout();
    int loadNvrScreenLayout();
    int uploadAlarmConfig(int type);
    int saveAlarmConfig(int type, bool showSuccess);
    int saveAllAlarmConfig();
    int uploadMonitorScheme();
    int saveMonitorScheme();
    int uploadScreenLayout(int mode);
    int saveNvrScreenLayout(int mode);
    void updateMonitorPlanMenu();
    AlarmLinkType* findAlarmLinkType(QString deviceId, int kind);
    int requestEmapInfo();
    int getEmapData();

    // ---- Device configuration: deviceconfig (devices/DeviceConfig.h) ----
    int getDecoderConfig(QString deviceId, int index, void* buffer, int bufferSize);
    int setDecoderConfig(QString deviceId, int index, void* buffer, int bufferSize);
    int setDecoderConfig13(QString deviceId, int windowCount, int value);
    int modifyPassword(QString oldPassword, QString newPassword);

signals:
    void loginAnswered(int result);  // startLogin's: 0 or more logged in, else the SDK's refusal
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
    void alarmEmited(int, QString, int, int, int);  // the alarm type as the SDK passed it
    void sysLog(int, QString);
    void recordTimes(QDateTime, QDateTime, int);
    void recordTimes(QDateTime, QDateTime);
    void playProcess(int, QDateTime);
    void playTimes(QDateTime, QDateTime, int);
    void clearPlayTimes(int);
    void clearTimes(int);
    void playPicture(HWND);
    void stopPicture(HWND);
    // Embedded build: the operator agreed to restart (the desktop program's loop ends instead).
    void restartRequested();

public slots:
    // Rebuilds the device model from the SDK's organisation text.
    void updateDeviceInfo();
    void setFirstOrganizationPrintBytes(size_t bytes);  // 64 MiB unless a test makes it smaller
    // Embedded build: `xml` with "MatrixDeviceList.xml"'s devices appended, into `out`.
    void appendMatrixDevice(char* xml, char* out, int length);

    // ---- Live video and window actions: CLiveVideo ----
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

    // ---- Monitor plans, GPS uploads, playback and the mail sender's failure ----
    void onMonitorPlan(int index);
    void onMonitorPlan(QString name);
    void onParseGPS(QString deviceId, QByteArray data, long length, int kind = 0);
    void onPlayBackFiled(int handle, int code);
    void onSetProces(int row, int percent);
    void onDownLoadChanged();
    void closeAllPlayback();
    void onCheckPlaybackRecord();
    void onRecordModelChanged(QStandardItem* item);
    void onEmailCfgErr(int code, QString server, int port, QString sender, QString password,
                       QString receiver, QString detail = QString());

private:
    explicit CClient(QObject* parent = nullptr);
    void wireDeviceModel();
    void connectPrivateNotices();
    void takeTreeRows();

    friend class CClientPrivate;
    struct Parts;

    std::unique_ptr<Parts> m_parts;             // the parts and the device model's trees
    CDeviceManager* m_deviceManager = nullptr;  // owned
    CClientPrivate* m_private = nullptr;        // owned
    size_t m_firstOrganizationPrintBytes = size_t{64} << 20;

    static CClient* m_instance;
};
