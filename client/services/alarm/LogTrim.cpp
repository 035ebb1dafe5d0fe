// The trimming rule of the log lists: read entries go before unread ones, oldest first.

#include "client/services/alarm/LogTrim.h"

namespace logtrim {

Result trim(const QVector<Entry>& oldestFirst, ListKind kind) {
    Result result;
    if (oldestFirst.size() < kTrimAt) {
        return result;
    }
    for (const Entry& entry : oldestFirst) {
        if (result.release.size() == kTrimCount) {
            break;
        }
        if (entry.read) {
            result.release.append(entry.id);
        }
    }
    for (const Entry& entry : oldestFirst) {
        if (result.release.size() == kTrimCount) {
            break;
        }
        if (!entry.read) {
            result.release.append(entry.id);
            if (kind == ListKind::Alarms) {
                result.hide.append(entry.id);
            }
        }
    }
    return result;
}

}  // namespace logtrim
