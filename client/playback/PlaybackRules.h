#pragma once
// The playback search form's rules, kept apart from its widgets.

#include <QDateTime>
#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>

#include "client/controller/ClientCodes.h"

// The search form's rules without its widgets: the source and record-type codes, which
// action buttons are usable, the order in which an action's input is checked, and the list of
// ticked channels. GUI thread.
namespace playbackrules {

// Where records are looked for (the source box's item data, in this order).
constexpr int kSourcePlatform = codeOf(RecordSource::Platform);
constexpr int kSourceDevice = codeOf(RecordSource::Device);
// Channels a multi-channel search may list, and a single search.
constexpr int kMultiChannelLimit = 4;

// The UI text key of a source code; null for an unknown code.
const char* sourceKey(int source);
// The record-type codes a source offers, in the box's order: 0 to 3, and 4 to 9 for the device.
QList<int> recordTypes(int source);
// The UI text key of a record-type code; null for an unknown code.
const char* recordTypeKey(int type);
// Record types 5 to 9 are pictures.
bool isPictureType(int type);

// Which action buttons are enabled.
struct ActionButtons {
    bool search = true;
    bool playByTime = true;
    bool downloadByTime = false;
    bool searchPath = true;
};
ActionButtons actionButtons(int source, int recordType, bool multiChannel);

// The outcome of checking an action's input, in the order the checks run.
enum class InputCheck { Ok, NoChannel, TimeNotOnTheClock, BeginNotBeforeEnd, BeforeYear2000 };
// The year-2000 check belongs to the search by file only.
enum class YearCheck { Skip, Apply };
InputCheck checkInput(int channelCount, const QDateTime& begin, const QDateTime& end,
                      YearCheck year);
// The UI text key shown for a refused check; null for Ok.
const char* inputCheckKey(InputCheck check);

// The ticked channels in the order they were ticked. Entries are persistent indexes of the
// device model (the source of any filter the tree shows), so a filter change cannot move them;
// entries whose rows left the model are dropped.
class ChannelSelection {
public:
    // What a tick did; `untick` names the entry whose tick box the caller must clear.
    enum class Outcome { Ignored, Removed, Appended, Replaced, Refused };
    struct Result {
        Outcome outcome = Outcome::Ignored;
        QPersistentModelIndex untick;
    };

    // Applies the tick state of the item (a model index of a channel or single-node device;
    // anything else is ignored) after the tree applied a click to it. A refused or replaced
    // entry is named in the result and not unticked here.
    Result applyTick(const QModelIndex& item, bool multiChannel);
    // The valid entries, invalid ones dropped first.
    QList<QPersistentModelIndex> entries();
    // The entries as plain indexes (for the controller's calls).
    QList<QModelIndex> indexes();
    // Empties the list and returns what was in it (for unticking).
    QList<QPersistentModelIndex> takeAll();
    // Takes out the entries at or under rows first..last of parent (rows about to leave).
    QList<QPersistentModelIndex> takeUnder(const QModelIndex& parent, int first, int last);
    // Takes out the entries whose rows stay but are no longer ticked or listable (an update of
    // the device model changed them).
    QList<QPersistentModelIndex> takeNoLongerTicked();
    int count() { return entries().size(); }

private:
    void prune();
    QList<QPersistentModelIndex> m_list;
};

// True for tree items that a search can list: video channels and single-node devices.
bool isListableItem(const QModelIndex& item);

}  // namespace playbackrules
