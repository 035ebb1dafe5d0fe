// The play windows' snapshot and recording files: names, the SDK's calls, the split check.

#include "client/controller/windows/WindowFiles.h"
#include "client/controller/settings/LocalSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <string>

#include "client/controller/ResultTexts.h"
#include "client/controller/calls/ServerCalls.h"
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
    : m_settings(settings), m_calls(std::make_unique<QObject>()) {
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
    // Pressed again while the window records, or while its file opens.
    if (info->recording || recordingStarts(info)) {
        return false;
    }
    return startFile(info, marker, check);
}

bool CWindowFiles::startFile(CPlayWndInfo* info, const QString& marker, QTimer& check) {
    CDevice* device = findDeviceOfChannel(info->channelId);
    if (!device) {
        return false;
    }
    const HWND window = info->window;
    WindowCalls& calls = m_windowCalls[window];
    const QString ending =
        QLatin1Char('.') + QLatin1String(recordingExtension(device->getManufacturer()));
    const QString folder = m_settings.recordPath;
    const QString path = channelFilePath(folder, info->channelId, marker + ending);
    claimFilePath(path);
    // A start asked before for another play of the window is no longer wanted.
    const quint64 start = m_nextCall++;
    calls.start = start;
    calls.startHandle = info->playHandle;
    const QByteArray file = QFile::encodeName(path);
    queueCall(window, {[window, folder, file] {
                           QDir().mkpath(folder);
                           return P_Client_StartLocalRecord(window, file.constData());
                       },
                       [this, window, start, record = QPointer<CPlayWndInfo>(info), path, folder,
                        timer = QPointer<QTimer>(&check)](int result) {
                           startAnswered(window, start, record, path, folder, timer, result);
                       }});
    return true;
}

void CWindowFiles::startAnswered(HWND window, quint64 start, const QPointer<CPlayWndInfo>& info,
                                 const QString& path, const QString& folder,
                                 const QPointer<QTimer>& check, int result) {
    WindowCalls& calls = m_windowCalls[window];
    // Wanted while nothing ended it and the window still shows the play it was asked for.
    const bool wanted = calls.start == start && info && info->window == window &&
                        info->playHandle == calls.startHandle;
    if (calls.start == start) {
        calls.start = 0;
    }
    if (result < 0) {
        m_namesGiven.remove(path);  // nothing was written under the name: the next start takes it
    }
    if (!wanted) {
        if (result >= 0) {
            // Closed before anything else of the window runs (a next start waits behind it).
            queueCall(window,
                      {[window] { return P_Client_StopLocalRecord(window); },
                       [path](int code) {
                           qCDebug(lcClient)
                               << "local recording" << path << "no longer wanted, closed:" << code;
                       }},
                      true);
        }
        return;
    }
    if (result < 0) {
        info->setRecording(false);
        info->recordStart = QDateTime();
        info->recordFile.clear();
        // A folder that takes no file is named, with the cause; the box opens once this
        // answer's work is done.
        QTimer::singleShot(0, m_calls.get(),
                           [result, folder] { CErrorMessager::showError(result, folder); });
        return;
    }
    info->recordStart = now();
    info->recordFile = path;
    info->setRecording(true);
    if (check && !check->isActive()) {
        check->start();
    }
}

bool CWindowFiles::recordingStarts(const CPlayWndInfo* info) const {
    const auto calls = m_windowCalls.constFind(info->window);
    return calls != m_windowCalls.constEnd() && calls->start != 0 &&
           calls->startHandle == info->playHandle;
}

bool CWindowFiles::dropStart(const CPlayWndInfo* info) {
    const auto calls = m_windowCalls.find(info->window);
    if (calls == m_windowCalls.end() || calls->start == 0) {
        return false;
    }
    const bool ofThisPlay = calls->startHandle == info->playHandle;
    calls->start = 0;
    return ofThisPlay;
}

void CWindowFiles::endWindowRecording(CPlayWndInfo* info, EndTold told) {
    if (!info) {
        return;
    }
    // A start on its way closes its own file once it opens; the file it follows (a split) is
    // closed by the stop queued before it.
    const bool starting = dropStart(info);
    if (!info->recording) {
        return;
    }
    // A recording waiting for its restarted play to show has no file open yet.
    const bool open = !starting && !info->recordStart.isNull();
    const QString file = info->recordFile;
    info->setRecording(false);
    info->recordFile.clear();
    if (open) {
        queueStop(info->window, file, told, nullptr);
    }
}

void CWindowFiles::queueStop(HWND window, const QString& file, EndTold told,
                             const QPointer<CPlayWndInfo>& goesOn) {
    queueCall(window, {[window] { return P_Client_StopLocalRecord(window); },
                       [this, window, file, told, goesOn](int code) {
                           stopAnswered(window, {code, file}, told, goesOn);
                       }});
}

void CWindowFiles::stopAnswered(HWND window, const RecordingEnd& end, EndTold told,
                                const QPointer<CPlayWndInfo>& goesOn) {
    if (end.code >= 0) {
        return;
    }
    if (end.code == P_CLIENT_ERR_NOT_LIVE_WINDOW || end.code == P_CLIENT_ERR_NOT_LOGGED_IN) {
        // The play (or the session, and every play with it) ended first: its end closed the
        // file.
        qCDebug(lcClient) << "local recording" << end.file << "closed with its play";
        return;
    }
    const bool notWritten = end.code == P_CLIENT_ERR_LOCAL_FILE;
    if (told == EndTold::Log || (told == EndTold::NotWritten && !notWritten)) {
        qCWarning(lcClient) << "local recording" << end.file << "stopped with" << end.code;
        return;
    }
    tellRecordingEnd(end);
    // The recording that was to go on in the window ends with the file that was not saved.
    CPlayWndInfo* next = goesOn.data();
    if (!next && told == EndTold::NotWritten) {
        next = CPlayWndManager::instance()->playbackWindows().value(window);
    }
    if (next && next->window == window) {
        endWindowRecording(next, EndTold::Log);
    }
}

void CWindowFiles::queueCall(HWND window, RecordCall call, bool ahead) {
    WindowCalls& calls = m_windowCalls[window];
    if (ahead) {
        calls.waiting.prepend(std::move(call));
    } else {
        calls.waiting.append(std::move(call));
    }
    if (!calls.running) {
        runNextCall(window);
    }
}

void CWindowFiles::runNextCall(HWND window) {
    WindowCalls& calls = m_windowCalls[window];
    if (calls.waiting.isEmpty()) {
        calls.running = false;
        if (calls.start == 0) {
            m_windowCalls.remove(window);
        }
        return;
    }
    RecordCall call = calls.waiting.takeFirst();
    calls.running = true;
    const std::string kind = "local recording " + std::to_string(m_nextCall++);
    CServerCalls::run(m_calls.get(), kind.c_str(), call.job,
                      [this, window, done = call.done](int result) {
                          done(result);
                          runNextCall(window);
                      });
}

void CWindowFiles::tellRecordingEnd(const RecordingEnd& end) {
    if (end.code >= 0) {
        return;
    }
    qCWarning(lcClient) << "local recording" << end.file << "ended with" << end.code;
    showRecordingBox(resulttext::key(ResultTextUse::Recording, end.code), end.file);
}

void CWindowFiles::splitWindowRecording(CPlayWndInfo* info, const QString& marker, QTimer& check) {
    if (!info->recording || info->recordStart.isNull() || recordingStarts(info)) {
        return;
    }
    queueStop(info->window, info->recordFile, EndTold::Box, info);
    // The window records on while the next file opens behind the stop.
    if (!startFile(info, marker, check)) {
        info->setRecording(false);
        info->recordFile.clear();
    }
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
    endWindowRecording(info, EndTold::Log);
    showRecordingBox(resulttext::key(ResultTextUse::Recording, P_CLIENT_ERR_LOCAL_FILE), file);
}

void CWindowFiles::endRecordingsAtExit() {
    const CPlayWndManager* registry = CPlayWndManager::instance();
    for (const QMap<HWND, CPlayWndInfo*>* windows :
         {&registry->liveWindows(), &registry->alarmWindows(), &registry->playbackWindows()}) {
        for (CPlayWndInfo* info : *windows) {
            const bool busy = m_windowCalls.contains(info->window);
            dropStart(info);
            const bool open = info->recording && !info->recordStart.isNull();
            const QString file = info->recordFile;
            info->setRecording(false);
            info->recordFile.clear();
            // A window whose calls still run has its file closed by them or by its play's end.
            if (!open || busy) {
                continue;
            }
            const int code = P_Client_StopLocalRecord(info->window);
            if (code < 0) {
                qCWarning(lcClient) << "local recording" << file << "not saved at exit:" << code;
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
