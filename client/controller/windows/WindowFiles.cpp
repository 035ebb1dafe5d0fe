// The play windows' snapshot and recording files: names, the SDK's calls, the split check.

#include "client/controller/windows/WindowFiles.h"
#include "client/controller/settings/LocalSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "client/controller/ResultTexts.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceMaker.h"
#include "client/controller/windows/ChannelFileName.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "client/foundation/Trace.h"

namespace {

// The box of a recording that ended without a whole file: why, and which file. It opens from
// the event loop, after the caller (which may hold the playback's state lock, or go on with the
// window's record) has returned. It waits on the controller: a box still waiting when the
// controller goes is dropped with it, never opened over what comes after.
// The controller the files belong to: the boxes wait on it (null once it went).
QPointer<QObject>& boxOwner() {
    static QPointer<QObject> owner;
    return owner;
}

void showRecordingBox(const char* key, const QString& file) {
    QObject* controller = boxOwner().data();
    if (!controller) {
        return;
    }
    ModalBoxRequest box;
    box.kind = ModalBoxKind::Critical;
    box.title = uiText("System.Prompt");
    box.text = uiText(key) + QLatin1Char('\n') + QDir::toNativeSeparators(file);
    QTimer::singleShot(0, controller, [box] { askModalBox(box); });
}

}  // namespace

CWindowFiles::CWindowFiles(const LocalSettings& settings, QObject* controller)
    : m_settings(settings) {
    boxOwner() = controller;
}

void CWindowFiles::setClock(std::function<QDateTime()> clock) {
    m_clock = std::move(clock);
}

QDateTime CWindowFiles::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString CWindowFiles::channelFilePath(const QString& folder, const QString& channelId,
                                      const QString& suffix) {
    const QString device = ::getDeviceNameOfChannel(channelId);
    const QString channel = ::getChannelName(channelId);
    const QString second = now().toString(QStringLiteral("yyyyMMddhhmmss"));
    if (second != m_namesSecond) {
        m_namesSecond = second;
        m_namesGiven.clear();
    }
    // Device and channel names apart, as downloads name their files; a number after the time
    // when the second has a file of that name already.
    QString path = channelfilename::path(folder, device, channel, second + suffix);
    for (int n = 2; !path.isEmpty() && (m_namesGiven.contains(path) || QFileInfo::exists(path));
         ++n) {
        path = channelfilename::path(folder, device, channel,
                                     second + QLatin1Char('_') + QString::number(n) + suffix);
    }
    return path;
}

void CWindowFiles::claimFilePath(const QString& path) {
    m_namesGiven.insert(path);
}

void CWindowFiles::captureWindow(const CPlayWndInfo* info, const QString& marker) {
    const QString folder = m_settings.picPath;
    QDir().mkpath(folder);
    const QString path = channelFilePath(folder, info->channelId, marker + QStringLiteral(".bmp"));
    const int result = P_Client_Capture(info->window, QFile::encodeName(path).constData());
    if (result < 0) {
        CErrorMessager::showError(result);
        return;
    }
    claimFilePath(path);
}

bool CWindowFiles::startWindowRecording(CPlayWndInfo* info, const QString& marker, QTimer& check) {
    CDevice* device = findDeviceOfChannel(info->channelId);
    if (!device) {
        return false;
    }
    const QString ending =
        QLatin1Char('.') + QLatin1String(recordingExtension(device->getManufacturer()));
    const QString folder = m_settings.recordPath;
    QDir().mkpath(folder);
    const QString path = channelFilePath(folder, info->channelId, marker + ending);
    const int result = P_Client_StartLocalRecord(info->window, QFile::encodeName(path).constData());
    if (result < 0) {
        // A folder that takes no file is named, with the cause.
        CErrorMessager::showError(result, folder);
        return false;
    }
    claimFilePath(path);
    info->setRecording(true);
    info->recordStart = now();
    info->recordFile = path;
    if (!check.isActive()) {
        check.start();
    }
    return true;
}

CWindowFiles::RecordingEnd CWindowFiles::endWindowRecording(CPlayWndInfo* info) {
    RecordingEnd end;
    if (!info || !info->recording) {
        return end;
    }
    // A recording waiting for its restarted play to show has no file open yet.
    end.code = info->recordStart.isNull() ? 0 : P_Client_StopLocalRecord(info->window);
    end.file = info->recordFile;
    info->setRecording(false);
    info->recordFile.clear();
    return end;
}

void CWindowFiles::tellRecordingEnd(const RecordingEnd& end) {
    if (end.code >= 0) {
        return;
    }
    qCWarning(lcClient) << "local recording" << end.file << "ended with" << end.code;
    showRecordingBox(resulttext::key(ResultTextUse::Recording, end.code), end.file);
}

void CWindowFiles::stopWindowRecording(CPlayWndInfo* info) {
    tellRecordingEnd(endWindowRecording(info));
}

void CWindowFiles::splitWindowRecording(CPlayWndInfo* info, const QString& marker, QTimer& check) {
    const RecordingEnd end = endWindowRecording(info);
    if (end.code < 0) {
        tellRecordingEnd(end);
        return;
    }
    // A next file that cannot be started leaves the window not recording (told).
    startWindowRecording(info, marker, check);
}

void CWindowFiles::recordingNotWritten(HWND window, const QString& file) {
    // A live, alarm or playback window: the one of them that records the file.
    const CPlayWndManager* registry = CPlayWndManager::instance();
    CPlayWndInfo* info = nullptr;
    for (const QMap<HWND, CPlayWndInfo*>* windows :
         {&registry->liveWindows(), &registry->alarmWindows(), &registry->playbackWindows()}) {
        CPlayWndInfo* candidate = windows->value(window);
        if (candidate && candidate->recording && candidate->recordFile == file) {
            info = candidate;
        }
    }
    if (!info) {
        return;
    }
    // The stop closes what the file holds; it fails as the file is cut, which is what is told.
    const RecordingEnd end = endWindowRecording(info);
    if (end.code < 0 && end.code != P_CLIENT_ERR_LOCAL_FILE) {
        qCWarning(lcClient) << "local recording" << file << "stopped with" << end.code;
    }
    showRecordingBox(resulttext::key(ResultTextUse::Recording, P_CLIENT_ERR_LOCAL_FILE), file);
}

void CWindowFiles::endRecordingsAtExit() {
    const CPlayWndManager* registry = CPlayWndManager::instance();
    for (const QMap<HWND, CPlayWndInfo*>* windows :
         {&registry->liveWindows(), &registry->alarmWindows(), &registry->playbackWindows()}) {
        for (CPlayWndInfo* info : *windows) {
            const RecordingEnd end = endWindowRecording(info);
            if (end.code < 0) {
                qCWarning(lcClient)
                    << "local recording" << end.file << "not saved at exit:" << end.code;
            }
        }
    }
}

QList<QPointer<CPlayWndInfo>> CWindowFiles::recordingsDueForSplit(
    const QMap<HWND, CPlayWndInfo*>& windows) const {
    const qint64 splitSeconds = m_settings.recordSize;
    const QDateTime time = now();
    QList<QPointer<CPlayWndInfo>> due;
    for (CPlayWndInfo* info : windows) {
        if (info->recording && !info->recordStart.isNull() &&
            info->recordStart.secsTo(time) >= splitSeconds) {
            due.append(info);
        }
    }
    return due;
}
