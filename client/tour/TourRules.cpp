// The tour editor's rules: stay times and the checks of task names.

#include "client/tour/TourRules.h"

#include <QRegularExpression>

#include "client/foundation/WireText.h"

namespace tourrules {

// 3725 seconds give 3725 / 3600 = 1, 125 / 60 = 2 and 3725 % 60 = 5, so "1:02:05". Hours are
// neither padded nor wrapped at a day: 90000 gives "25:00:00".
QString stayText(int seconds) {
    // Minutes and seconds in two digits, as a clock reads: 0:01:05.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int staySeconds(int hours, int minutes, int seconds) {
    return hours * 3600 + minutes * 60 + seconds;
}

int secondsMinimum(int hours, int minutes) {
    return hours > 0 || minutes > 0 ? 0 : 5;
}

NameFault checkName(const QString& name) {
    // The hyphen stands last in the class so that it means itself and not a range.
    static const QRegularExpression illegal(QStringLiteral("[?!@#$%^&*()_|/.,-]"));
    if (name.isEmpty()) {
        return NameFault::Empty;
    }
    if (name.contains(QLatin1Char('\\')) || name.contains(illegal)) {
        return NameFault::IllegalCharacter;
    }
    return NameFault::None;
}

bool fitsNameField(const QString& name) {
    // Both limits are needed: 40 characters of two bytes pass the first but take 80 bytes.
    return !name.isEmpty() && name.size() <= kMaxNameCharacters &&
           toGb18030(name).size() <= kMaxNameBytes;
}

QString uniqueName(const QString& name, const std::function<bool(const QString&)>& taken) {
    QString unique = name;
    for (int counter = 1; taken(unique); ++counter) {
        // Built from the typed name each round, so "Cam 1" is followed by "Cam 2", not "Cam 1 2".
        unique = QStringLiteral("%1 %2").arg(name, QString::number(counter));  // one pass
    }
    return unique;
}

}  // namespace tourrules
