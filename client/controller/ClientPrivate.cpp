// SDK callbacks copied and posted to the GUI thread; status messages turned into signals and logs.

#include "client/controller/ClientPrivate.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QWindow>

#include <cstring>
#include <utility>

#include "client/controller/Client.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/gps/GpsTracks.h"
#include "client/controller/live/LiveVideo.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/Playback.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/controller/windows/WindowFiles.h"
#include "client/foundation/EmbeddedBuild.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/Trace.h"
#include "client/foundation/WireText.h"
#include "client/services/alarm/AlarmManager.h"

namespace {

// Longest text read from an SDK text argument (ids, names, file paths).
constexpr int kMaxSdkText = 4096;
// Bytes of transparent data shown in the trace.
constexpr int kTraceDumpBytes = 32;

QByteArray sdkText(const char* text) {
    return text ? QByteArray(text, static_cast<int>(qstrnlen(text, kMaxSdkText))) : QByteArray();
}

QString tr8(const QByteArray& bytes) {
    return fromGb18030(bytes);
}

// Puts the work in the receiver's queue, behind everything its callbacks gave before; the GUI
// thread takes it. The work is moved, never copied: the calling thread keeps no share of the
// texts it carries (a share it dropped after the receiver had read them would free them on the
// calling thread).
template <typename Work>
void post(void* user, Work&& work) {
    auto* self = static_cast<CClientPrivate*>(user);
    self->putCallback([self, work = std::forward<Work>(work)] { work(self); });
}

// Status messages whose extra argument is a text.
bool handleIsText(int type) {
    return type == P_CLIENT_STATUS_VIDEO_EXCEPTION || type == P_CLIENT_STATUS_PRESET ||
           type == P_CLIENT_STATUS_SNAPSHOT_EMAP;
}

// Status messages after which the organisation the SDK prints may differ.
bool changesOrganization(int type) {
    return type == P_CLIENT_STATUS_DEVICES_CHANGED || type == P_CLIENT_STATUS_RELOAD_FAILED ||
           type == P_CLIENT_STATUS_SESSION_ENDED || type == P_CLIENT_STATUS_CMS_LINK;
}

}  // namespace

CClientPrivate::CClientPrivate(CClient* owner)
    : QObject(owner), m_client(owner), m_messager(CErrorMessager::instance()) {
    m_alarmManager = new CAlarmManager(this);
    m_alarmManager->setContext(alarmManagerContext());
    registerSdkMetaTypes();
    m_uploadTick.setSingleShot(true);
    m_uploadTick.setInterval(kUploadTickMs);
    connect(&m_uploadTick, &QTimer::timeout, this, [this] {
        m_callbacks.endTick();
        runCallbacks();
    });
    connect(this, &CClientPrivate::cmsServerStatus, this, &CClientPrivate::onCmsServerStatus);
    connect(this, &CClientPrivate::videoException, this, &CClientPrivate::onVideoException);
    connect(this, &CClientPrivate::captureResult, this, &CClientPrivate::onCaptureResult);
    connect(this, &CClientPrivate::playBackClosed, this, &CClientPrivate::onPlayBackClosed);
    connect(this, &CClientPrivate::grantResult, this, &CClientPrivate::onGrantResult);
    connect(this, &CClientPrivate::restartApp, this, &CClientPrivate::onRestartApp);
    connect(this, &CClientPrivate::getEmapResult, this, &CClientPrivate::onGetEmapResult);
    connect(owner, &CClient::alarmEmited, m_alarmManager, &CAlarmManager::onAlarmEmited);
}

void CClientPrivate::putCallback(CCallbackQueue::Work work) {
    if (m_callbacks.putInOrder(std::move(work)) == CCallbackQueue::Wake::Now) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_callbacks.beginTurn();
                runCallbacks();
            },
            Qt::QueuedConnection);
    }
}

void CClientPrivate::putUpload(const QByteArray& deviceId, CCallbackQueue::Work work) {
    if (m_callbacks.putLatest(deviceId, std::move(work)) == CCallbackQueue::Wake::Tick) {
        QMetaObject::invokeMethod(&m_uploadTick, QOverload<>::of(&QTimer::start),
                                  Qt::QueuedConnection);
    }
}

void CClientPrivate::runCallbacks() {
    // A callback's work may end this object (the program's end): the rest is dropped with it.
    const QPointer<CClientPrivate> alive(this);
    while (alive) {
        const CCallbackQueue::Work work = m_callbacks.takeFirst();
        if (!work) {
            return;
        }
        work();
    }
}

void CClientPrivate::setUploadTick(int ms) {
    m_uploadTick.setInterval(ms);
}

void CClientPrivate::statusCallBack(int msgType, int param, const char* text, int reserved,
                                    int value, const void* handle, void* user) {
    if (!user) {
        return;
    }
    if (changesOrganization(msgType)) {
        ++static_cast<CClientPrivate*>(user)->m_organizationNotices;
    }
    StatusMessage message;
    message.type = msgType;
    message.param = param;
    message.text = sdkText(text);
    message.reserved = reserved;
    message.value = value;
    message.handle = handle;
    if (handleIsText(msgType)) {
        message.handleText = sdkText(static_cast<const char*>(handle));
    }
    post(user,
         [message = std::move(message)](CClientPrivate* self) { self->dispatchStatus(message); });
}

void CClientPrivate::uploadDataCallBack(const char* deviceId, int kind, const char* data,
                                        int length, void* user) {
    if (!user) {
        return;
    }
    QByteArray id = sdkText(deviceId);
    // The text up to its first zero byte, and never more than the length given.
    QByteArray bytes = data && length > 0
                           ? QByteArray(data, static_cast<int>(qstrnlen(data, length)))
                           : QByteArray();
    auto* self = static_cast<CClientPrivate*>(user);
    auto parse = [self, id, bytes = std::move(bytes), length, kind] {
        self->m_client->gps()->onParseGPS(tr8(id), bytes, length, kind);
    };
    // A played-back position is kept with every other: the played track shows each of them.
    if (kind == 1) {
        self->putCallback(std::move(parse));
    } else {
        // The queue's key is a copy of its own, which only the queue's lock guards.
        self->putUpload(QByteArray(id.constData(), id.size()), std::move(parse));
    }
}

void CClientPrivate::alarmCallBack(int alarmType, const char* deviceId, int channel, int param,
                                   int reserved, void* user) {
    if (!user) {
        return;
    }
    QByteArray id = sdkText(deviceId);
    post(user, [=, id = std::move(id)](CClientPrivate* self) {
        emit self->m_client->alarmEmited(alarmType, tr8(id), channel, param, reserved);
    });
}

void CClientPrivate::transPortCallBack(const char* deviceId, const char* data, int length,
                                       void* user) {
    if (!user || !data || length <= 0) {
        return;
    }
    const QByteArray head(data, qMin(length, kTraceDumpBytes));
    qCDebug(lcClient).noquote() << "transparent data of" << tr8(sdkText(deviceId)) << length
                                << "bytes:" << head.toHex(' ');
}

void CClientPrivate::playbackCallBack(int handle, int percent, void* user) {
    if (!user) {
        return;
    }
    post(user,
         [handle, percent](CClientPrivate* self) { self->onPlaybackProgress(handle, percent); });
}

void CClientPrivate::onPlaybackProgress(int handle, int percent) {
    QMutexLocker state(m_client->playback()->stateLock());
    QMutexLocker list(m_client->playback()->downloads()->lock());
    const PlaybackProgressSubject subject = m_client->playback()->progressSubject(handle);
    // A play not attached yet may be one whose start still waits for its answer: a playback's
    // or a download's (both keep it; the answer that brings the play id tells it).
    if (subject.record == PlaybackProgressSubject::Record::None) {
        const bool playbackKept = m_client->playback()->keepEarlyEnd(handle, percent);
        if (m_client->playback()->downloads()->keepEarlyEnd(handle, percent) || playbackKept) {
            return;
        }
    }
    const PlaybackProgressNotices notices = playbackProgressNotices(subject, percent);
    if (notices.progress) {
        emit process(notices.row, notices.percent);
    }
    if (notices.ended) {
        emit playBackFiled(handle, notices.code);
    }
}

void CClientPrivate::dispatchStatus(const StatusMessage& m) {
    switch (m.type) {
        case P_CLIENT_STATUS_CMS_LINK:
            emit cmsServerStatus(m.param);
            break;
        case P_CLIENT_STATUS_GRANT:
            emit grantResult(m.param, tr8(m.text), m.value);
            break;
        case P_CLIENT_STATUS_DEVICE:
            announceDeviceStatus(tr8(m.text), m.param);
            break;
        case P_CLIENT_STATUS_VIDEO_EXCEPTION:
            emit videoException(m.param, tr8(m.handleText));
            break;
        case P_CLIENT_STATUS_RELOAD_FAILED:
        case P_CLIENT_STATUS_SESSION_ENDED:
            emit restartApp(m.type);
            break;
        case P_CLIENT_STATUS_DEVICES_CHANGED:
            emit deviceListChanged();
            break;
        case P_CLIENT_STATUS_SERVER_DATA:
            // The embedded build's picture maps are fetched again; the desktop program has none.
            if (isEmbeddedBuild()) {
                m_client->requestEmapInfo();
            }
            break;
        case P_CLIENT_STATUS_LIVE:
            dispatchLiveStatus(m);
            break;
        case P_CLIENT_STATUS_PLAYBACK:
            dispatchPlaybackStatus(m);
            break;
        case P_CLIENT_STATUS_PLAYBACK_CLOSED:
            emit playBackClosed(m.value);
            break;
        case P_CLIENT_STATUS_TALK:
            emit talkResult(m.param, m.value, 0, tr8(m.text));
            break;
        case P_CLIENT_STATUS_PRESET:
            dispatchPresetStatus(m);
            break;
        case P_CLIENT_STATUS_PASSWORD:
            m_client->settings()->onLatePasswordAnswer(m.param);
            break;
        case P_CLIENT_STATUS_SNAPSHOT_EMAP:
            dispatchPictureStatus(m);
            break;
        case P_CLIENT_STATUS_LOCAL_RECORD:
            m_client->windowFiles()->recordingNotWritten(
                static_cast<HWND>(const_cast<void*>(m.handle)), QFile::decodeName(m.text));
            break;
        default:
            break;
    }
}

void CClientPrivate::dispatchPlaybackStatus(const StatusMessage& m) {
    qCDebug(lcClient) << "playback result of" << m.value;
    if (m.param != 0) {
        emit playBackFiled(m.value, m.param);
    } else {
        emit m_client->playbackPlayed(CPlayWndManager::instance()->playbackWindow(m.value));
    }
}

void CClientPrivate::dispatchPresetStatus(const StatusMessage& m) {
    if (m.param >= 0) {
        emit updatePrePoint(tr8(m.handleText));
        return;
    }
    // A preset command the device refused (another user holds the camera): the operator would
    // otherwise take it as done.
    CErrorMessager::showError(m.param);
}

void CClientPrivate::dispatchPictureStatus(const StatusMessage& m) {
    if (m.param == 0) {
        emit captureResult(m.value, QFile::decodeName(m.handleText));
    } else if (m.param == 1) {
        emit getEmapResult(m.value, QFile::decodeName(m.handleText));
    }
}

void CClientPrivate::announceDeviceStatus(const QString& deviceId, int state) {
    emit deviceStatusChanged(deviceId, state);
}

void CClientPrivate::dispatchLiveStatus(const StatusMessage& m) {
    if (m.param == 0) {
        // The progress text over the window is cleared before the window is opened.
        onOpenVideoResult(m.value, 0);
        announceVideoOpened(m.value);
    } else if (m.param == 1) {
        emit m_client->videoClosed(QString(), static_cast<HWND>(const_cast<void*>(m.handle)));
        emit videoClosed(m.value);
        onOpenVideoResult(m.value, 1);
    } else if (m.param >= 2 && m.param <= 4) {
        onOpenVideoResult(m.value, m.param);
    } else {
        onOpenVideoResult(m.value, m.param);
        emit videoFailed(m.value);
    }
}

void CClientPrivate::announceSystemLog(const QString& sourceId, const QString& text) {
    LogInfo* info = CPlayWndManager::instance()->newLogInfo();
    info->channel = -1;
    info->format = LogInfo::kSystemFormat;
    info->released = 0;
    info->sourceId = sourceId;
    info->text.clear();
    info->kind = LogInfo::kSystemKind;
    info->time = m_client->windowFiles()->now();
    emit m_client->sysLog(info->id, text);
}

namespace {

// The live wall holds something the layout keeps: a channel the operator opened on the live
// page, or a running tour (whose windows the layout does not hold, but its name).
bool liveWallToKeep() {
    const CPlayWndManager* registry = CPlayWndManager::instance();
    if (registry->runningPlanState == 1) {
        return true;
    }
    // Windows counting down to a reopen or waiting for their device count too.
    KeptLiveChannel kept;
    for (const CPlayWndInfo* record : registry->liveWindows()) {
        if (record->keptLiveChannel(&kept)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The layout is saved once, when the link goes down with the operator's channels still open or a
// tour running: a refused re-login reports the loss again, and the wall it would save is the
// emptied one; a loss over an empty wall keeps the file as it was. The return reopens only what
// that loss closed, and only on the change back: a second success while up leaves the playing
// windows alone. The system log gets one line per change: refused retries after the first add
// none.
void CClientPrivate::onCmsServerStatus(int status) {
    QString text;
    if (status != 0) {
        if (m_cmsLink != CClient::CmsLink::Up) {
            m_cmsLink = CClient::CmsLink::Up;
            m_client->updateDeviceInfo();
            if (m_layoutSavedAtLoss) {
                m_layoutSavedAtLoss = false;
                emit m_client->restorePreview(true);
            }
            text = uiText("Tip.ReLogin successfully");
        }
    } else if (m_cmsLink != CClient::CmsLink::Up) {
        if (m_cmsLink != CClient::CmsLink::ReloginRefused) {
            text = uiText("Tip.ReLogin refused");
        }
        m_cmsLink = CClient::CmsLink::ReloginRefused;
    } else {
        m_layoutSavedAtLoss = liveWallToKeep();
        if (m_layoutSavedAtLoss) {
            emit m_client->savePreview(true);
        }
        m_cmsLink = CClient::CmsLink::Lost;
        CPlayWndManager* registry = CPlayWndManager::instance();
        if (registry->runningPlanState == 1) {
            m_client->onMonitorPlan(registry->runningPlanName);
        }
        m_client->onCloseVideoAll();
        m_client->closeAllPlayback();
        text = uiText("Tip.CMS disconnected");
    }
    emit m_client->cmsServerStatus(status);
    if (!text.isEmpty()) {
        announceSystemLog(QString(), text);
    }
}

void CClientPrivate::onChangeDeviceStatus(QString deviceId, int online) {
    bool known = false;
    const QString name = getDeviceName(deviceId, &known);
    if (!known) {
        return;
    }
    QString text =
        online != 0 ? uiText("Tip.Device[%s] is online") : uiText("Tip.Device[%s] is offline");
    text.replace(QStringLiteral("%s"), name);
    announceSystemLog(deviceId, text);
}

void CClientPrivate::onCaptureResult(int result, QString file) {
    // 0: the SDK wrote no picture (the window showed none yet, or the file failed).
    if (result <= 0) {
        showPromptBox(nullptr, QStringLiteral("Tip.Capture faild!"));
        return;
    }
    emit captureFinished(file);
}

void CClientPrivate::announceVideoOpened(int handle) {
    if (CPlayWndInfo* info = CPlayWndManager::instance()->liveHandleInfo(handle)) {
        info->liveOpened = 1;
        emit m_client->videoOpened(info->channelId, info->window);
    }
}

void CClientPrivate::onRestartApp(int code) {
    const QString reason =
        code == P_CLIENT_STATUS_RELOAD_FAILED   ? uiText("Tip.Warnning, User has been modifyed!")
        : code == P_CLIENT_STATUS_SESSION_ENDED ? uiText("Tip.User has been locked!")
                                                : QString();
    const QString text = QStringLiteral("%1\n%2").arg(reason, uiText("Tip.Will you restart now?"));
    ModalBoxRequest prompt;
    prompt.kind = ModalBoxKind::Information;
    prompt.title = uiText("System.Prompt");
    prompt.text = text;
    prompt.buttons = ModalBoxButton::Ok | ModalBoxButton::Cancel;
    prompt.defaultButton = ModalBoxButton::Ok;
    if (askModalBox(prompt) == ModalBoxButton::Ok) {
        if (isEmbeddedBuild()) {
            emit m_client->restartRequested();
            return;
        }
        // The downloads are asked about before any window closes: "No" keeps the program, its
        // windows and its downloads, as "Cancel" does.
        if (m_client->playback()->downloads()->quitDropsNoDownloads(nullptr)) {
            // A window may go with another's close (the main window closes the rest).
            QList<QPointer<QWindow>> windows;
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                windows << window;
            }
            for (const QPointer<QWindow>& window : qAsConst(windows)) {
                if (window) {
                    window->close();
                }
            }
            QCoreApplication::exit(CClient::kRestartExitCode);
            return;
        }
    }
    m_client->takeTreeRows();
    announceSystemLog(QString(), reason);
}

// E-map and grant results fill these.
void CClientPrivate::onOpenVideoResult(int handle, int code) {
    m_client->live()->showLiveResult(handle, code);
}

void CClientPrivate::onVideoException(int kind, QString channelId) {
    m_client->live()->closeFailedStream(kind, channelId);
}

void CClientPrivate::onPlayBackClosed(int handle) {
    m_client->playback()->downloads()->downloadClosed(handle);
    m_client->playback()->restartClosedPlayback(handle);
}

// The fetch's outcome is not looked at: the document the SDK holds is emitted in any case.
void CClientPrivate::onGetEmapResult(int, QString) {
    if (isEmbeddedBuild()) {
        m_client->getEmapData();
    }
}
void CClientPrivate::onGrantResult(int, QString, int) {}

#include "moc_ClientPrivate.cpp"
