// The search form's code tables, button and input rules, and the ticked-channel list.

#include "client/playback/PlaybackRules.h"

#include "client/foundation/ItemRoles.h"

namespace playbackrules {

namespace {

// Indexed by record-type code, so the order of the entries is a rule: recordTypes offers a leading
// part of the table and isPictureType relies on the pictures standing at 5 to 9. An entry put in
// the middle would shift every code behind it.
const char* const kTypeKeys[] = {"Playback.AllRecord",      "Playback.AlarmRecord",
                                 "Playback.MotionRecord",   "Playback.GeneralRecord",
                                 "Playback.ManualRecord",   "Playback.AllPicture",
                                 "Playback.AlarmPicture",   "Playback.MotionPicture",
                                 "Playback.GeneralPicture", "Playback.ManualPicture"};
constexpr int kTypeCount = sizeof(kTypeKeys) / sizeof(kTypeKeys[0]);
constexpr int kCommonTypes = 4;  // codes 0 to 3 are offered for both sources

}  // namespace

const char* sourceKey(int source) {
    switch (source) {
        case kSourcePlatform:
            return "Playback.platform";
        case kSourceDevice:
            return "Playback.device";
        default:
            return nullptr;
    }
}

QList<int> recordTypes(int source) {
    QList<int> types;
    // Only the device gets the whole table; any other source, an unknown code included, gets the
    // four common types.
    const int count = source == kSourceDevice ? kTypeCount : kCommonTypes;
    for (int code = 0; code < count; ++code) {
        types << code;
    }
    return types;
}

const char* recordTypeKey(int type) {
    // The range check guards the table access: -1 and 10 give null, 9 gives the last key.
    return type >= 0 && type < kTypeCount ? kTypeKeys[type] : nullptr;
}

bool isPictureType(int type) {
    return type >= 5 && type <= 9;
}

// For example, device with type 2 in single mode enables search, play and download by time but not
// the track search; switching to multi-channel mode takes the download away as well.
ActionButtons actionButtons(int source, int recordType, bool multiChannel) {
    ActionButtons b;
    b.search = true;
    b.playByTime = !isPictureType(recordType);
    b.downloadByTime = source == kSourceDevice && !isPictureType(recordType) && !multiChannel;
    b.searchPath = source == kSourcePlatform;
    return b;
}

// The first failing check wins, so the order decides which refusal the user sees. Validity comes
// before the comparison, because the order of an invalid time means nothing.
InputCheck checkInput(int channelCount, const QDateTime& begin, const QDateTime& end,
                      YearCheck year) {
    if (channelCount <= 0) {
        return InputCheck::NoChannel;
    }
    // A time of day that the clock skips on that day (the hour of a spring change).
    if (!begin.isValid() || !end.isValid()) {
        return InputCheck::TimeNotOnTheClock;
    }
    // Equal times are refused too, so an accepted span is longer than zero.
    if (begin >= end) {
        return InputCheck::BeginNotBeforeEnd;
    }
    // Midnight on 1 January 2000 itself passes. The end needs no check of its own, as it is
    // already known to lie after the begin.
    if (year == YearCheck::Apply &&
        begin < QDateTime::fromString(QStringLiteral("20000101"), QStringLiteral("yyyyMMdd"))) {
        return InputCheck::BeforeYear2000;
    }
    return InputCheck::Ok;
}

const char* inputCheckKey(InputCheck check) {
    switch (check) {
        case InputCheck::NoChannel:
            return "Tip.Playback.Please choose a channel to search.";
        case InputCheck::TimeNotOnTheClock:
            return "Tip.Playback.The clock skips this time on that day.";
        case InputCheck::BeginNotBeforeEnd:
            return "Tip.Playback.Begin time is later than end time.";
        case InputCheck::BeforeYear2000:
            return "Tip.No Record";
        case InputCheck::Ok:
            break;
    }
    return nullptr;
}

bool isListableItem(const QModelIndex& item) {
    if (!item.isValid()) {
        return false;
    }
    const int type = item.data(itemrole::NodeType).toInt();
    return type == nodetype::Channel || type == nodetype::SingleNodeDevice;
}

// Reads the tick the tree has already stored and changes only the list, never the model. With A
// listed in single mode, ticking B leaves B listed and names A to untick; with four listed in
// multi-channel mode, a fifth is refused, the list stays as it was and the fifth itself is named.
ChannelSelection::Result ChannelSelection::applyTick(const QModelIndex& item, bool multiChannel) {
    // Rows that have left the model must not count towards the limit below.
    prune();
    Result result;
    if (!isListableItem(item)) {
        return result;
    }
    const int state = item.data(Qt::CheckStateRole).toInt();
    const int at = m_list.indexOf(QPersistentModelIndex(item));
    if (at >= 0) {
        // A listed item that is still ticked, as after a click beside its box, falls through as
        // Ignored, so it is never listed twice.
        if (state == Qt::Unchecked) {
            m_list.removeAt(at);
            result.outcome = Outcome::Removed;
        }
        return result;
    }
    if (state != Qt::Checked) {
        return result;
    }
    const int limit = multiChannel ? kMultiChannelLimit : 1;
    if (m_list.size() < limit) {
        m_list.append(QPersistentModelIndex(item));
        result.outcome = Outcome::Appended;
    } else if (limit == 1) {
        result.untick = m_list.takeFirst();
        m_list.append(QPersistentModelIndex(item));
        result.outcome = Outcome::Replaced;
    } else {
        result.untick = QPersistentModelIndex(item);
        result.outcome = Outcome::Refused;
    }
    return result;
}

// Returns a copy, so the caller may untick entries in the model while the list itself changes.
QList<QPersistentModelIndex> ChannelSelection::entries() {
    prune();
    return m_list;
}

// Plain indexes do not follow changes of the model, so fetch them anew for each use.
QList<QModelIndex> ChannelSelection::indexes() {
    QList<QModelIndex> out;
    for (const QPersistentModelIndex& entry : entries()) {
        out << QModelIndex(entry);
    }
    return out;
}

// The list is already empty when the caller unticks what it got, so a model change signal raised
// by that finds no entry to handle again.
QList<QPersistentModelIndex> ChannelSelection::takeAll() {
    QList<QPersistentModelIndex> taken = entries();
    m_list.clear();
    return taken;
}

// Must run while the rows still exist, since a removed row's persistent index turns invalid and
// can no longer be placed. Climbing from each entry through its ancestors also catches deeper
// ones: with rows 1 to 2 of the root leaving, a channel under root row 2 is taken whatever its own
// row.
QList<QPersistentModelIndex> ChannelSelection::takeUnder(const QModelIndex& parent, int first,
                                                         int last) {
    QList<QPersistentModelIndex> taken;
    // Going backwards keeps the positions still to visit valid after a removal, and prepending
    // restores the ticking order.
    for (int i = m_list.size() - 1; i >= 0; --i) {
        for (QModelIndex at = m_list[i]; at.isValid(); at = at.parent()) {
            if (at.parent() == parent && at.row() >= first && at.row() <= last) {
                taken.prepend(m_list.takeAt(i));
                break;
            }
        }
    }
    return taken;
}

QList<QPersistentModelIndex> ChannelSelection::takeNoLongerTicked() {
    // Entries without a row are dropped here and not returned, as there is no box left to untick.
    prune();
    QList<QPersistentModelIndex> taken;
    for (int i = m_list.size() - 1; i >= 0; --i) {
        const QModelIndex entry = m_list[i];
        if (!isListableItem(entry) || entry.data(Qt::CheckStateRole).toInt() != Qt::Checked) {
            taken.prepend(m_list.takeAt(i));
        }
    }
    return taken;
}

void ChannelSelection::prune() {
    for (int i = m_list.size() - 1; i >= 0; --i) {
        if (!m_list[i].isValid()) {
            m_list.removeAt(i);
        }
    }
}

}  // namespace playbackrules
