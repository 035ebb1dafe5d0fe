#pragma once
// The tour editor's rules without widgets: stay times, stream texts' codes and task names.

#include <QString>

#include <functional>

namespace tourrules {

// The stay time shown in a channel row: hours, then minutes and seconds in two digits ("0:01:05"
// for 65 seconds).
QString stayText(int seconds);
// Hours, minutes and seconds as seconds.
int staySeconds(int hours, int minutes, int seconds);
// The least seconds a stay may have: 5 while hours and minutes are both 0, else 0.
int secondsMinimum(int hours, int minutes);

// Why a name typed into the task list is refused.
enum class NameFault { None, Empty, IllegalCharacter };
// The longest name the task list's editor takes, in characters.
constexpr int kMaxNameCharacters = 63;
// The most bytes a task name takes in its field (GB18030, without the terminator).
constexpr int kMaxNameBytes = 63;

// Empty, or holding a backslash or one of ?!@#$%^&*()_|/.,- (the length is checked on the name
// made unique, with fitsNameField()).
NameFault checkName(const QString& name);
// Whether the name fits a task's name field: 1 to 63 characters, at most 63 GB18030 bytes.
bool fitsNameField(const QString& name);
// The name made unique: while `taken` holds it, the typed name, a blank and a counter from 1
// ("Cam 1", "Cam 2", ...).
QString uniqueName(const QString& name, const std::function<bool(const QString&)>& taken);

}  // namespace tourrules
