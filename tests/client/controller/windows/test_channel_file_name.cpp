// File names from device and channel names: escaped, and cut at a character's end to fit the
// path's bound, the tail kept whole.

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "client/controller/SdkMetaTypes.h"
#include "client/controller/windows/ChannelFileName.h"

namespace {

// A folder that leaves `room` bytes for the two names once the separators, the tail and the
// spare bytes are counted.
QString folderLeaving(int room, const QString& tail, int spare) {
    const int head = P_CLIENT_LOCAL_PATH_BYTES - room - spare - 2 - int(tail.toUtf8().size());
    return QLatin1Char('/') + QString(head - 2, QLatin1Char('d'));  // and the "/" after it
}

TEST(ChannelFileName, NamesAreCutAtACharactersEndToAnEvenShare) {
    const QString tail = QStringLiteral("20240305100000.bmp");
    const QString car(100, QChar(0x8f66));                       // 3 bytes each
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e");  // 4 bytes, two UTF-16 units
    const struct {
        const char* what;
        int room;  // -1: a short folder, nothing cut
        int spare;
        QString device, channel;
        QString names;  // "<device>_<channel>_" as written
    } kRows[] = {
        {"short names escaped, nothing cut", -1, 0, "Gate", "Cam:1", "Gate_Cam%581_"},
        {"an escape is never split", 7, 0, "a/b", "wxyz", "a_wxyz_"},
        {"an escape whole when it fits", 8, 0, "a/b", "wxy", "a%47b_wxy_"},
        {"a character of two units is never split", 6, 0, clef + clef, "ab", clef + "_ab_"},
        {"an even share each, rounded down to a character", 20, 0, car, car,
         QString(3, QChar(0x8f66)) + "_" + QString(3, QChar(0x8f66)) + "_"},
        {"the short channel leaves its share to the device", 20, 0, car, "c",
         QString(6, QChar(0x8f66)) + "_c_"},
        {"the short device leaves its share to the channel", 20, 0, "c", car,
         "c_" + QString(6, QChar(0x8f66)) + "_"},
        {"spare bytes are left free", 20, 7, car, car,
         QString(3, QChar(0x8f66)) + "_" + QString(3, QChar(0x8f66)) + "_"},
        {"no room: the names go, the tail stays", 0, 0, car, car, "__"},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.what);
        const QString folder =
            row.room < 0 ? QStringLiteral("/f") : folderLeaving(row.room, tail, row.spare);
        const QString path =
            channelfilename::path(folder, row.device, row.channel, tail, row.spare);
        EXPECT_EQ(path, folder + "/" + row.names + tail);
        EXPECT_LE(QFile::encodeName(path).size() + row.spare, P_CLIENT_LOCAL_PATH_BYTES);
    }
}

// A folder that leaves no room for the tail gives no path at all.
TEST(ChannelFileName, AFolderTooLongForTheTailGivesNoPath) {
    const QString tail = QStringLiteral("20240305100000.bmp");
    EXPECT_TRUE(channelfilename::path(folderLeaving(-1, tail, 0), "a", "b", tail).isEmpty());
    EXPECT_FALSE(channelfilename::path(folderLeaving(0, tail, 0), "a", "b", tail).isEmpty());
}

}  // namespace
