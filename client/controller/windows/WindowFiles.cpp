// The play windows' snapshot and recording files: names, the SDK's calls, the split check.

#include "client/controller/windows/WindowFiles.h"
#include "client/controller/settings/LocalSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "client/controller/Client.h"
#include "client/controller/ResultTexts.h"
#include "client/controller/devices/DeviceMaker.h"
#include "client/controller/devices/DeviceManager.h"
#include "client/controller/windows/PlayWndInfo.h"
#include "client/foundation/ErrorMessager.h"
#include "client/foundation/FileHelpers.h"

namespace {

// A recording's stop that saved nothing whole says why (no picture came, or the file could not
// be written); any other failure shows its code's text.
void showRecordingStopError(int code) {
    if (!resulttext::known(ResultTextUse::Recording, code)) {
        CErrorMessager::showError(code);
        return;
    }
    CErrorMessager::instance()->showMessageBox(QStringLiteral("System.Prompt"),
                                               resulttext::key(ResultTextUse::Recording, code), 2);
}

}  // namespace

CWindowFiles::CWindowFiles(CClient& client) : m_client(client) {}

void CWindowFiles::setClock(std::function<QDateTime()> clock) {
    m_clock = std::move(clock);
}

QDateTime CWindowFiles::now() const {
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString CWindowFiles::channelFilePath(const QString& folder, const QString& channelId,
                                      const QString& suffix) {
    QByteArray device, channel;
    escapeFileName(m_client.getDeviceNameOfChannel(channelId), device);
    escapeFileName(m_client.getChannelName(channelId), channel);
    const QString second = now().toString(QStringLiteral("yyyyMMddhhmmss"));
    if (second != m_namesSecond) {
        m_namesSecond = second;
        m_namesGiven.clear();
    }
    // Device and channel names apart, as downloads name their files.
    const QString base = folder + QLatin1Char('/') + QString::fromUtf8(device) + QLatin1Char('_') +
                         QString::fromUtf8(channel) + QLatin1Char('_') + second;
    QString path = base + suffix;
    for (int n = 2; m_namesGiven.contains(path) || QFileInfo::exists(path); ++n) {
        path = base + QLatin1Char('_') + QString::number(n) + suffix;
    }
    return path;
}

void CWindowFiles::claimFilePath(const QString& path) {
    m_namesGiven.insert(path);
}

void CWindowFiles::captureWindow(const CPlayWndInfo* info, const QString& marker) {
    const QString folder = m_client.localSettings()->picPath;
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
    const QString folder = m_client.localSettings()->recordPath;
    QDir().mkpath(folder);
    const QString path = channelFilePath(folder, info->channelId, marker + ending);
    const int result = P_Client_StartLocalRecord(info->window, QFile::encodeName(path).constData());
    if (result < 0) {
        CErrorMessager::showError(result);
        return false;
    }
    claimFilePath(path);
    info->recording = 1;
    info->recordStart = now();
    if (!check.isActive()) {
        check.start();
    }
    return true;
}

void CWindowFiles::stopWindowRecording(CPlayWndInfo* info) {
    if (!info || !info->recording) {
        return;
    }
    // A recording waiting for its restarted play to show has no file open yet.
    const int result = info->recordStart.isNull() ? 0 : P_Client_StopLocalRecord(info->window);
    if (result < 0) {
        showRecordingStopError(result);
    }
    info->recording = 0;
}

QList<CPlayWndInfo*> CWindowFiles::recordingsDueForSplit(
    const QMap<HWND, CPlayWndInfo*>& windows) const {
    const qint64 splitSeconds = m_client.localSettings()->recordSize;
    const QDateTime time = now();
    QList<CPlayWndInfo*> due;
    for (CPlayWndInfo* info : windows) {
        if (info->recording && !info->recordStart.isNull() &&
            info->recordStart.secsTo(time) >= splitSeconds) {
            due.append(info);
        }
    }
    return due;
}
