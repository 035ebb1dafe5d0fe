#pragma once
// LogInfo: the pooled record of one system or alarm log entry, announced by its id.

#include <QDateTime>
#include <QString>

// One system or alarm log entry. The play-window registry owns the pool and hands records out
// by id; the controller fills system entries, the alarm manager alarm entries; the notice bar
// and the log window read them. GUI thread.
struct LogInfo {
    // A system entry is written with kind 0 and format 1; any other record is an alarm's.
    static constexpr int kSystemKind = 0;
    static constexpr quint8 kSystemFormat = 1;

    bool isSystem() const { return kind == kSystemKind && format == kSystemFormat; }

    int id = 0;
    QString sourceId;  // device id, or empty
    QString text;      // second text: an alarm's linkage key or overspeed name
    int kind = 0;      // 0 system entries, else the alarm type
    int channel = -1;
    quint8 format = 0;    // 1 for system entries
    quint8 state = 0;     // an alarm's state (1 raised)
    quint8 released = 0;  // read flag: set when given back (or handled by a log page)
    QDateTime time;
};
