// The controller's notice mails and their failure notices.

#include "client/controller/devices/DeviceNodes.h"
#include "client/controller/settings/ClientSettings.h"
#include "client/foundation/FileHelpers.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/Notice.h"
#include "client/services/alarm/EmailPro.h"

namespace {

QString label(const char* key) {
    return uiText(QLatin1String(key));
}

const QLatin1String kLineEnd("\r\n");

// The type name of a device: the third part of a three-part type text ("device.type.X"), or a
// type text of one word as it stands ("dvr", as some platforms send it); "Unknown" otherwise.
QString deviceTypeName(const CDevice& device) {
    const QString text = QString::fromLatin1(
        device.typeText, static_cast<int>(qstrnlen(device.typeText, sizeof device.typeText)));
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() == 3) {
        return uiText(parts.at(2));
    }
    if (parts.size() == 1 && !text.trimmed().isEmpty()) {
        return uiText(text.trimmed());
    }
    return label("Unknown");
}

// The operator's text for each failed step of a mail (the sender's codes 1..10), by UI key.
const char* const kMailFailureKeys[] = {
    "Connect email server failed, please check server ip and port",  // connection, TLS, greeting
    "Email server response error",                                   // EHLO/HELO
    "Email server auth login failed",                                // AUTH LOGIN
    "Send email failed, please check your user name and password",   // user name
    "Send email failed, please check your user name and password",   // password
    "Send email failed, please check your user name and password",   // MAIL FROM
    "Send email failed, please check receive email address",         // RCPT TO
    "Send email failed, unknown type",                               // DATA
    "Send email content failed, unknown type",                       // the message
    "Quit email server failed",                                      // QUIT
};

}  // namespace

void CClientSettings::onEmailCfgErr(int code, QString, int, QString, QString password, QString,
                                    QString detail) {
    // Why the step failed is for the log; the notice names the step. A server may echo the line
    // it refused: the password, as typed or as sent, never reaches the log.
    if (!password.isEmpty()) {
        const QString mask = QStringLiteral("***");
        detail.replace(password, mask);
        detail.replace(QString::fromLatin1(password.toUtf8().toBase64()), mask);
    }
    const QString line =
        QStringLiteral("Alarm mail failed at step %1: %2")
            .arg(code)
            .arg(detail.isEmpty() ? QStringLiteral("no detail") : detail.simplified());
    writeErrorLog(line.toUtf8().constData());
    // A code the table does not know has no text: no notice rather than an empty one.
    if (code < 1 || code > static_cast<int>(std::size(kMailFailureKeys))) {
        return;
    }
    showNotice(uiText(kMailFailureKeys[code - 1]));
}

void CClientSettings::sendAlarmEmail(const QString& alarmText, CDevice* device,
                                     const QString& channelId) {
    if (!device || !m_settings.alarmEmail || !m_settings.emailPro) {
        return;
    }
    CChannel* channel = device->channelById(channelId);
    if (!channel) {
        return;
    }
    QStringList pieces = deviceMailPieces(*device);
    pieces << label("Channel Num:") + QLatin1Char(' ') + QString::number(channel->number + 1) +
                  kLineEnd
           << label("Channel ID:") + QLatin1Char(' ') + channelId + kLineEnd;
    pieces << timeAndTypePieces(alarmText);
    m_settings.emailPro->addMail(alarmText, pieces);
}

void CClientSettings::sendOfflineEmail(const QString& text, CDevice* device) {
    if (!device || !m_settings.offlineEmail || !m_settings.emailPro) {
        return;
    }
    QStringList pieces = deviceMailPieces(*device);
    pieces << timeAndTypePieces(text);
    m_settings.emailPro->addMail(text, pieces);
}

QStringList CClientSettings::deviceMailPieces(const CDevice& device) const {
    return {label("Device Type:"), QLatin1Char(' ') + deviceTypeName(device) + kLineEnd,
            label("Device IP:") + QLatin1Char(' ') +
                QString::fromLatin1(device.ip,
                                    static_cast<int>(qstrnlen(device.ip, sizeof device.ip))) +
                kLineEnd,
            label("Device ID:") + QLatin1Char(' ') + device.id + kLineEnd,
            label("Device Name:") + QLatin1Char(' ') + device.name + kLineEnd};
}

QStringList CClientSettings::timeAndTypePieces(const QString& text) const {
    const QDateTime now = m_clock();
    return {label("Triggering Time:") + QLatin1Char(' ') +
                now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + kLineEnd,
            label("Type") + QStringLiteral(": "), text};
}
