#pragma once
// The controller's download queue: its requests, its table and the one running download.

#include <QDateTime>
#include <QMap>
#include <QPersistentModelIndex>
#include <QRecursiveMutex>
#include <QStandardItemModel>
#include <QString>

#include "client/controller/SdkMetaTypes.h"

// One request of the download queue: a span of a channel to a local file, or a picture record
// fetched for a playback window. Owned by the queue's item map.
struct DownloadItem {
    P_Client_TIME begin{};
    P_Client_TIME end{};
    int source = 0;
    int recordType = 0;
    int playId = 0;                  // while it downloads
    int number = 0;                  // from 1, unique for the controller's life
    QPersistentModelIndex rowIndex;  // column 0 of its row; none for a window's picture
    QString channelId;
    bool picture = false;    // record types 5 to 9
    bool forWindow = false;  // fetched for `window`
    HWND window = nullptr;
    QString text;   // given with the request; a picture's tag is in it
    int state = 0;  // 0 waiting, 1 downloading, 3 ended
    // A list download writes to `partialFile` and gets `file` (or a free name beside it) only
    // when it finished; both empty for a window's picture.
    QString file;
    QString partialFile;
};

// The controller's download queue: items in number order, the table the playback page shows,
// and the one download that runs. GUI thread, under the controller's download-list lock (taken
// after its state lock wherever both are held).
struct DownloadQueueState {
    QMap<int, DownloadItem*> items;  // owned
    int counter = 0;
    QStandardItemModel model;  // "Playback.NO.", "Playback.FileName", "Playback.Progress"
    bool downloading = false;
    int currentNumber = -1;
    int currentPlayId = 0;
    int picturePlayId = 0;
    QPersistentModelIndex progressCell;

    ~DownloadQueueState() { qDeleteAll(items); }
};

namespace downloadqueue {

// Progress cell values besides percentages: 0 % reported, and a failed download.
constexpr int kStartedCell = -2;
constexpr int kFailedCell = -1;

// A time as the table shows it: year, month, day, hour, minute, second without leading zeros
// or separators ("201535879" for 2015-03-05 08:07:09).
QString compactTime(const P_Client_TIME& time);
// A time in local file names: "yyyyMMddhhmmss".
QString fileTime(const P_Client_TIME& time);
// "<device>_<channel>_<begin>_<end>.<h264|jpg>" for the table.
QString displayName(const QString& device, const QString& channel, const P_Client_TIME& begin,
                    const P_Client_TIME& end, bool picture);
// The tag of a picture record's text: after its first "@" up to the next "]", escaped for a
// file name; empty for none, and for "." and "..".
QString pictureTag(const QString& text);
// The progress cell's value for a reported percentage.
int progressCell(int percent);
// Where a list download is written until it finished: the file's name with the suffix "part".
QString partialFileOf(const QString& file);

}  // namespace downloadqueue
