// CLivePresets: the preset and cruise lists of a camera, read from the SDK, and the cruise
// dialog's edits sent off the GUI thread. GUI thread.

#include "client/controller/live/LivePresets.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "client/controller/calls/ServerCalls.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/foundation/ItemRoles.h"
#include "client/foundation/WireText.h"
#include "common/xml/CruiseConfig.h"
#include "sdk/include/Sendral.h"

namespace {

// The preset buffer: a count, then at most 256 records whose first byte is the preset number.
constexpr int kPresetBufferBytes = 9220;
constexpr int kPresetRecordBytes = 36;
constexpr int kMaxPresetRecords = 256;

// The server call of the cruise dialog's edits: one at a time.
constexpr char kCruiseEditCall[] = "cruise edit";

}  // namespace

CLivePresets::CLivePresets(QObject* parent)
    : QObject(parent), m_cruiseConfig(std::make_unique<XMLCruiseConfigParser>()) {
    for (int row = 0; row < kPresetRows; ++row) {
        m_presetModel.setItem(row, new QStandardItem(QString::number(row + 1)));
    }
}

CLivePresets::~CLivePresets() = default;

int CLivePresets::ptzControlEx(const QString& channelId, int command, int p1, int p2, int p3) {
    if (channelId.isEmpty()) {
        return P_CLIENT_ERR_PTZ_ARGUMENT;
    }
    return P_Client_PTZControl(toGb18030(channelId).constData(), command, p1, p2, p3, false);
}

bool CLivePresets::startCruiseEdit(const QString& channelId, int command, int p1, int p2, int p3) {
    if (channelId.isEmpty()) {
        return false;
    }
    const std::string channel = toGb18030(channelId).toStdString();
    const auto job = [channel, command, p1, p2, p3] {
        return P_Client_PTZControl(channel.c_str(), command, p1, p2, p3, false);
    };
    const auto done = [this, channelId, command](int result) {
        if (!m_cruiseReadBack.isEmpty()) {
            getPTZTourData(std::exchange(m_cruiseReadBack, QString()));
        }
        // A failed edit left the SDK's cruises as the server holds them (another desk's changes
        // included): the document shows those, not what was shown before.
        if (result != 0 && (m_cruiseChannelId.isEmpty() || m_cruiseChannelId == channelId)) {
            readSdkCruises(channelId);
        }
        emit cruiseEditAnswered(channelId, command, result);
    };
    return CServerCalls::run(this, kCruiseEditCall, job, done) == CServerCalls::Start::Started;
}

bool CLivePresets::cruiseEditRunning() const {
    return CServerCalls::isRunning(this, kCruiseEditCall);
}

void CLivePresets::readCruisesAfterEdit(const QString& channelId) {
    if (cruiseEditRunning()) {
        m_cruiseReadBack = channelId;
    } else {
        getPTZTourData(channelId);
    }
}

void CLivePresets::GetPrePonitData(QString channelId) {
    CChannel* channel = findChannel(channelId);
    if (!channel || channel->playHandles().isEmpty()) {
        return;
    }
    std::vector<int> buffer(kPresetBufferBytes / sizeof(int), 0);
    P_Client_GetPrePonitData(toGb18030(channelId).constData(), buffer.data());
    const int count = std::clamp(buffer[0], 0, kMaxPresetRecords);
    const auto* records = reinterpret_cast<const unsigned char*>(buffer.data() + 1);
    int pos = 0;
    for (int number = 1; number <= kPresetRows; ++number) {
        const bool held = pos < count && records[pos * kPresetRecordBytes] == number;
        if (held) {
            ++pos;
        }
        if (QStandardItem* item = m_presetModel.item(number - 1)) {
            item->setForeground(held ? Qt::red : Qt::black);
        }
    }
}

void CLivePresets::getPTZTourData(const QString& channelId) {
    CChannel* channel = findChannel(channelId);
    if (!channel || channel->playHandles().isEmpty()) {
        return;
    }
    readSdkCruises(channelId);
}

void CLivePresets::readSdkCruises(const QString& channelId) {
    // Whatever this channel's list turns out to be, the panel never keeps the last channel's.
    m_cruiseConfig->Clear();
    m_cruiseModel.clear();
    m_cruiseChannelId = channelId;
    const QByteArray id = toGb18030(channelId);
    // The size asked first bounds what the fill writes (the SDK prints into at most that many
    // bytes, however the list changes between the two calls); a length past it is refused.
    const int size = P_Client_GetPTZTourData(id.constData(), nullptr);
    if (size <= 0) {
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    const int length = P_Client_GetPTZTourData(id.constData(), buffer.data());
    if (length <= 0 || length > size) {
        return;
    }
    const std::string text(buffer.data(), static_cast<size_t>(length));
    m_cruiseConfig->Parse(text.c_str());
    for (CruiseInfo* cruise = m_cruiseConfig->GetFirstCruise(); cruise;
         cruise = m_cruiseConfig->GetNextCruise()) {
        auto* row = new QStandardItem(QString::number(cruise->GetId() + 1));
        // The row holds nothing else of the cruise: the document behind it is cleared and
        // edited (by the cruise dialog) while the row lives.
        row->setData(cruise->GetId(), itemrole::CruiseId);
        m_cruiseModel.appendRow(row);
    }
}
