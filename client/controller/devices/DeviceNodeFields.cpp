// The organisation's fields copied into the device model's nodes, one function a node kind.

#include "client/controller/devices/DeviceNodeFields.h"

#include <algorithm>
#include <cstdlib>

#include "client/foundation/ItemRoles.h"

namespace {

// The rights texts whose maps a build keeps for the next.
constexpr int kRightsKept = 256;

// The key of a rights record: its bytes.
QByteArray rightsKey(const CYQRights& rights) {
    // The key holds a copy of the whole record, so it outlives `rights`. It compares the same
    // bytes as the memcmp in CRightsMaps::shared.
    return QByteArray(reinterpret_cast<const char*>(&rights), sizeof rights);
}

QMap<int, bool> deviceRights(const CYQRights& rights) {
    QMap<int, bool> map;
    map.insert(0, rights.hasRights != 0);
    for (int i = 0; i < 10; ++i) {
        map.insert(i + 1, rights.flags[i] != 0);
    }
    return map;
}

// Unlike a device's map, this one has no key 0. A code with a list slot is asked for this channel,
// counted from 1 there (number 0 asks for channel 1); a code without one takes the device-wide
// flag.
QMap<int, bool> channelRights(const CYQRights& rights, int number) {
    QMap<int, bool> map;
    for (int i = 0; i < 10; ++i) {
        const int code = CYQRights::kFlagCodes[i];
        const bool listed = CYQRights::ListSlot(code) >= 0;
        map.insert(i + 1, listed ? rights.HasChannel(code, number + 1) : rights.Has(code));
    }
    return map;
}

}  // namespace

namespace nodefields {
namespace {

template <size_t N, size_t M>
void copyBytes(char (&to)[N], const char (&from)[M]) {
    // The length stops at the source's size, so a field filled to its last byte needs no
    // terminator. A text longer than N - 1 bytes is cut to leave room for the one written below.
    const size_t n = strnlen(from, M) < N - 1 ? strnlen(from, M) : N - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}

}  // namespace

int channelNodeType(int kind) {
    return kind == 1 ? nodetype::ChannelType1 : nodetype::Channel;
}

QString alarmInputId(const QString& deviceId, int number) {
    // The number's decimal digits, written backwards (a '-' before a negative one).
    char digits[12];
    int count = 0;
    // Negating after the cast to unsigned keeps the lowest int defined, where -number would
    // overflow.
    unsigned magnitude =
        number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    // The body runs once even for 0, which gives the single digit '0'.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) {
        digits[count++] = '-';
    }
    // Sized exactly: device id "35" and number 12 need 2 + 1 + 2 = 5 units and give "35A12". The
    // units start uninitialised, so the copy, the 'A' and the digits must fill each one.
    QString id(deviceId.size() + 1 + count, Qt::Uninitialized);
    QChar* out = std::copy(deviceId.cbegin(), deviceId.cend(), id.data());
    *out++ = QLatin1Char('A');
    while (count > 0) {
        *out++ = QLatin1Char(digits[--count]);
    }
    return id;
}

void copyDeviceFields(CDevice* device, const CYQDeviceFields& source) {
    // A matching plain ASCII id keeps its present text, which spares a decoding and a new
    // allocation.
    if (!sameText(device->id, source.id)) {
        device->id = decoded(source.id);
    }
    device->setName(decoded(source.title));
    copyBytes(device->ip, source.ip);
    device->port = source.port;
    copyBytes(device->user, source.user);
    copyBytes(device->password, source.password);
    copyBytes(device->typeText, source.type);
    copyBytes(device->title, source.title);
    // A maker text that does not start with a number gives 0.
    device->manufacturer = std::atoi(source.manufacturer);
    device->channelCount = source.channelCount;
    device->alarmInCount = source.alarmInCount;
    device->alarmOutCount = source.alarmOutCount;
}

void refreshChannelFields(CChannel* channel, const CYQChannelFields& source, const QString& name,
                          const QMap<int, bool>& rights) {
    // The mark tells the build's sweep that the organisation still names this channel; without it
    // the channel would be taken out.
    channel->refreshed = true;
    channel->number = source.index;
    channel->kind = source.type;  // the channel's items show it as type 4
    channel->type = channelNodeType(channel->kind);
    channel->setName(name);
    channel->rights = rights;
}

void fillNewChannel(CChannel* channel, const CYQChannelFields& source, const QString& name,
                    const QMap<int, bool>& rights, bool online) {
    channel->refreshed = true;
    // The name is assigned directly, not through setName as for a held channel, since the node has
    // no rows yet.
    channel->name = name;
    channel->number = source.index;
    channel->kind = source.type;
    for (int view : {0, 1, 2, 4}) {
        // Each node type has four codes in a row, starting at 1: type 2 with state 1 would give 1
        // + 8 + 1 = 10. A state above 3 would run into the next type's codes.
        channel->iconCode[view] =
            static_cast<quint8>(1 + nodetype::Channel * 4 +
                                (online ? nodeicon::CameraIdle : nodeicon::CameraDeviceOffline));
        channel->color[view] = online ? CNode::NoColor : CNode::OfflineColor;
    }
    channel->checkable = true;
    channel->rights = rights;
}

void refreshAlarmInputFields(CNode* input, const QString& name, const QMap<int, bool>& rights) {
    input->refreshed = true;
    input->setName(name);
    input->rights = rights;
}

void fillNewAlarmInput(CChannel* input, const QString& id, int number, const QString& name,
                       const QMap<int, bool>& rights) {
    input->refreshed = true;
    input->id = id;
    input->name = name;
    input->number = number;
    input->kind = 2;
    input->setIcon(2, nodetype::AlarmInput, 0);
    input->rights = rights;
}

}  // namespace nodefields

CRightsMaps::Shared& CRightsMaps::shared(const CYQRights& rights) {
    if (m_last && std::memcmp(&m_lastKey, &rights, sizeof rights) == 0) {
        return *m_last;
    }
    const QByteArray key = rightsKey(rights);
    auto it = m_rights.find(key);
    if (it == m_rights.end()) {
        it = m_rights.insert(key, Shared{deviceRights(rights), {}});
    }
    m_lastKey = rights;
    // Set again after each lookup, so the pointer never dates from before an insertion into the
    // hash.
    m_last = &it.value();
    return it.value();
}

// `shared` must be the entry that shared() gave for these same rights, because a map made here is
// stored in it and handed to later callers.
QMap<int, bool> CRightsMaps::channel(Shared& shared, const CYQRights& rights, int number) {
    // Numbers past the masks are rare: they are not kept.
    constexpr int kKept = CYQRights::kChannels + 1;
    if (number < 0 || number >= kKept) {
        return channelRights(rights, number);
    }
    if (shared.channels.isEmpty()) {
        shared.channels.resize(kKept);
    }
    QMap<int, bool>& map = shared.channels[number];
    // An empty map means not made yet: channelRights puts in ten keys, so a finished map is never
    // empty.
    if (map.isEmpty()) {
        map = channelRights(rights, number);
    }
    return map;
}

void CRightsMaps::trim() {
    if (m_rights.size() > kRightsKept) {
        m_rights.clear();
        // The pointer led into the cleared hash, and the shortcut in shared() would otherwise
        // follow it.
        m_last = nullptr;
    }
}

QString CTitleNames::titleName(const char* title, int size) {
    const int length = static_cast<int>(strnlen(title, static_cast<size_t>(size)));
    quint32 hash = 2166136261u;  // FNV-1a
    for (int i = 0; i < length; ++i) {
        hash = (hash ^ static_cast<unsigned char>(title[i])) * 16777619u;
    }
    const auto holds = [&](const RecentTitle& recent) {
        // A null text marks an unused place. Without this test an empty title, of length 0, would
        // match one and return its null text.
        return !recent.text.isNull() && recent.bytes.size() == length &&
               std::memcmp(recent.bytes.constData(), title, static_cast<size_t>(length)) == 0;
    };
    RecentTitle& first = m_recentTitles[hash % kRecentTitles];
    if (holds(first)) {
        return first.text;
    }
    // The first place comes from the hash's low bits, this one from bits 16 up: hash 0x00030005
    // gives places 5 and 3. Both may be the same place.
    RecentTitle& second = m_recentTitles[(hash >> 16) % kRecentTitles];
    if (holds(second)) {
        return second.text;
    }
    // An empty place of the two takes the title, else the first.
    RecentTitle& recent = first.text.isNull() || !second.text.isNull() ? first : second;
    recent.bytes = QByteArray(title, length);
    // The insert returns the equal text already in the set, if there is one, so a title pushed out
    // of its place and decoded again still shares its earlier text.
    recent.text = *m_names.insert(fromGb18030(title, size));
    return recent.text;
}

void CTitleNames::clear() {
    m_names.clear();
    for (RecentTitle& recent : m_recentTitles) {
        // The places go together with the set; a text left here would be given to the next build
        // without being in its m_names.
        recent = RecentTitle();
    }
}
