// The decoder pre-program store: print and read back, the read's failures and early stops,
// naming and numbering of new pre-programs, and what the print leaves out.
#include <gtest/gtest.h>

#include <QRect>
#include <QString>

#include <climits>
#include <string>
#include <vector>

#include "client/foundation/WireText.h"
#include "client/services/tour/DecoderPreProgram.h"

namespace {

// Plain data for one window. The round-trip test turns devID from UTF-8 into a QString and copies
// both values into a heap PreProgramWnd.
struct WndRow {
    const char* devID;
    // Built as left, top, width, height, while the document stores edges. A QRect ends one short
    // of the sum: QRect(10, 20, 300, 200) has right 309 and bottom 219.
    QRect rect;
};

// One program to create in the source store. Its id is not given here because it follows from
// firstId and the position in the list.
struct ProgramRow {
    QString name;
    bool used;
    std::vector<WndRow> windows;
};

// What a store printed and read back must hold again.
struct RoundTripRow {
    const char* what;
    int firstId;  // the document's index before the programs are created
    std::vector<ProgramRow> programs;
};

// Prints into a 65536-byte buffer, which the small stores of these tests fit, and cuts the result
// at the reported length, so the closing zero byte is left out. The result stays a std::string
// because names in it are GB18030 bytes, which a conversion from UTF-8 would damage.
std::string printed(CXmlDecoderPreProgramManager& store) {
    std::vector<char> out(1 << 16);
    int length = -1;
    EXPECT_EQ(store.saveToString(out.data(), static_cast<int>(out.size()), &length), 0);
    return std::string(out.data(), static_cast<size_t>(length));
}

// Sets the store's index through a read, as only a document can.
void seedIndex(CXmlDecoderPreProgramManager& store, int index) {
    // A read that brings no program leaves the index as it was, so the document needs one program
    // for its GLOBAL to count. Id -77 stays clear of the ids the tests expect.
    const std::string text =
        "<PPRPROGRAM><PROGRAM id=\"-77\" name=\"seed\" used=\"0\"/><GLOBAL "
        "index=\"" +
        std::to_string(index) + "\"/></PPRPROGRAM>";
    ASSERT_EQ(store.loadFromString(text.c_str()), 0);
    // Removal leaves the index alone, so the store is empty again but numbers its next program
    // with index: after seeding 4 the first created program gets id 4.
    ASSERT_TRUE(store.removeProgram(-77));
}

// "id:name:used[devID@l,t,r,b ...]" per program, in id order, and the index.
QString describe(CXmlDecoderPreProgramManager& store) {
    QStringList parts;
    for (const PreProgram* p : store.programs()) {
        QStringList windows;
        for (const PreProgramWnd* w : p->windows) {
            // Shows edges, not width and height, as the document does: QRect(1, 2, 3, 4) reads
            // 1,2,3,5.
            windows << QStringLiteral("%1@%2,%3,%4,%5")
                           .arg(w->devID)
                           .arg(w->rect.left())
                           .arg(w->rect.top())
                           .arg(w->rect.right())
                           .arg(w->rect.bottom());
        }
        parts << QStringLiteral("%1:%2:%3[%4]")
                     .arg(p->id)
                     .arg(p->name)
                     .arg(p->used)
                     .arg(windows.join(QLatin1Char(' ')));
    }
    // The index is added even when no program is stored, so a fresh store reads " next=1". The
    // expected strings below rely on that leading space.
    return parts.join(QLatin1Char('|')) + QStringLiteral(" next=%1").arg(store.nextProgramId());
}

TEST(DecoderPreProgram, FloorNameEndsWithAByteThatLooksLikeAUtf8Lead) {
    // The round-trip row below only shows the legacy parse when this holds.
    const QByteArray bytes = toGb18030(QStringLiteral("楼层"));
    const auto last = static_cast<unsigned char>(bytes.back());
    // 0xE0 to 0xF4 start UTF-8 sequences of three or four bytes. A parser that steps by UTF-8
    // length from such a last byte would swallow the closing quote of the attribute with it.
    EXPECT_GE(last, 0xE0);
    EXPECT_LE(last, 0xF4);
}

TEST(DecoderPreProgram, PrintedStoreReadsBackToTheSamePrograms) {
    // Names within a row differ, so none gets a number appended. With firstId 3 and two programs
    // the ids are 3 and 4 and the next is 5; with firstId 500 and one program the next is 501.
    const RoundTripRow rows[] = {
        {"empty store", 1, {}},
        {"ascii name, one window",
         1,
         {{QStringLiteral("Hall"), true, {{"dec-1", QRect(0, 0, 100, 80)}}}}},
        {"names ending in a lead-like byte",
         3,
         {{QStringLiteral("楼层"), false, {{"dec-1", QRect(10, 20, 300, 200)}}},
          {QStringLiteral("二楼层"), true, {}}}},
        {"text that needs escaping",
         1,
         {{QStringLiteral("a&b <\"c\"> 'd'"), false, {{"d&1", QRect(5, 6, 7, 8)}}}}},
        {"rectangles: negative, wide, several windows",
         12,
         {{QStringLiteral("Wall"),
           true,
           {{"dec-1", QRect(-40, -30, 100, 80)},
            {"dec-2", QRect(1900, 900, 2000, 1000)},
            {"dec-1", QRect(200, 0, 1, 1)}}}}},
        {"index far above the ids", 500, {{QStringLiteral("N"), false, {}}}},
    };
    for (const RoundTripRow& row : rows) {
        SCOPED_TRACE(row.what);
        CXmlDecoderPreProgramManager source;
        // A fresh store already numbers from 1, so only the other rows need a seeding read.
        if (row.firstId != 1)
            seedIndex(source, row.firstId);
        for (const ProgramRow& p : row.programs) {
            PreProgram* program = source.createProgram(p.name);
            ASSERT_EQ(program->name, p.name);
            program->used = p.used;
            // The test does not delete the windows it appends; they belong to the program and go
            // with it.
            for (const WndRow& w : p.windows)
                program->windows.append(new PreProgramWnd{QString::fromUtf8(w.devID), w.rect});
        }
        // Each creation moves the index on by one, because a seeded or fresh store holds no ids to
        // skip.
        ASSERT_EQ(source.nextProgramId(), row.firstId + int(row.programs.size()));
        const std::string text = printed(source);
        CXmlDecoderPreProgramManager copy;
        ASSERT_EQ(copy.loadFromString(text.c_str()), 0) << text;
        // Compares ids, names, flags, window edges and the index in one string, so a mismatch
        // shows the whole state of both stores.
        EXPECT_EQ(describe(copy), describe(source)) << text;
        EXPECT_EQ(copy.incompleteCode(), 0);
        // Printing the copy must give the same bytes, which also covers what describe() leaves
        // out, such as escaping and the encoding of names.
        EXPECT_EQ(printed(copy), text);
    }
}

TEST(DecoderPreProgram, PrintHasTheDeclaredLayoutAndGb18030Names) {
    CXmlDecoderPreProgramManager store;
    PreProgram* program = store.createProgram(QStringLiteral("楼层"));
    program->used = true;
    program->windows.append(new PreProgramWnd{QStringLiteral("dec-9"), QRect(10, 20, 100, 80)});
    const std::string text = printed(store);
    // The header declares UTF-8 while names are written as GB18030 bytes, so the expected name has
    // to go through the same conversion before the search.
    const std::string name = toGb18030(QStringLiteral("楼层")).toStdString();
    // A backward search that starts at position 0 can match only there, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0), 0u) << text;
    EXPECT_NE(text.find("<PROGRAM id=\"1\" name=\"" + name + "\" used=\"1\">"), std::string::npos)
        << text;
    // The edges come from QRect(10, 20, 100, 80): right is 10 + 100 - 1 = 109 and bottom is 20 +
    // 80 - 1 = 99.
    EXPECT_NE(
        text.find("<WND devID=\"dec-9\" left=\"10\" top=\"20\" right=\"109\" bottom=\"99\" />"),
        std::string::npos)
        << text;
    // The index follows the programs. It is 2 because the single program took id 1.
    EXPECT_LT(text.find("</PROGRAM>"), text.find("<GLOBAL index=\"2\" />")) << text;
}

// One read per row on a store whose last error is "Document to String Failed".
struct ReadRow {
    const char* what;
    const char* text;
    // What loadFromString returns. This can be 0 although the read stopped early, so incomplete is
    // checked separately.
    int result;
    const char* lastError;  // null: unchanged
    const char* stored;     // describe() of the store afterwards
    // The code the store keeps about a partial read. Failures that stop before any program is
    // read, such as null text or another root, leave it 0.
    int incomplete;
};

TEST(DecoderPreProgram, ReadFailuresAndEarlyStopsKeepWhatWasReadAndMarkTheStore) {
    const char kTwo[] =
        "<PROGRAM id=\"1\" name=\"a\" used=\"1\"><WND devID=\"x\" left=\"1\" "
        "top=\"2\" right=\"3\" bottom=\"4\"/></PROGRAM>";
    // The root is left open on purpose: each case that starts with this adds its own tail and the
    // closing tag.
    const std::string good = std::string("<PPRPROGRAM>") + kTwo;
    // The rows below point into these strings and pick them by position, so the array must be
    // declared first, outlive the rows and keep its order.
    const std::string cases[] = {
        good + "<PROGRAM id=\"2\" name=\"b\"/><GLOBAL index=\"9\"/></PPRPROGRAM>",
        good +
            "<PROGRAM id=\"2\" name=\"b\" used=\"0\"><WND devID=\"y\" left=\"1\" top=\"1\" "
            "right=\"2\"/></PROGRAM><GLOBAL index=\"9\"/></PPRPROGRAM>",
        good + "<PROGRAM id=\"2\" used=\"0\"/><GLOBAL index=\"9\"/></PPRPROGRAM>",
        good +
            "<PROGRAM id=\"2\" name=\"b\" used=\"0\"><WND left=\"1\" top=\"1\" right=\"2\" "
            "bottom=\"2\"/></PROGRAM><GLOBAL index=\"9\"/></PPRPROGRAM>",
        good +
            "<PROGRAM id=\"2\" name=\"\" used=\"0\"/><PROGRAM id=\"3\" name=\"c\" used=\"0\"/>"
            "<GLOBAL index=\"9\"/></PPRPROGRAM>",
        good + "<GLOBAL/></PPRPROGRAM>",
        good + "<PROGRAM id=\"3\" name=\"c\" used=\"0\"/><GLOBAL index=\"9\"/></PPRPROGRAM>",
        "<PPRPROGRAM><GLOBAL index=\"9\"/></PPRPROGRAM>",
    };
    // In these rows -401 goes with a missing used, bottom or index, and -402 with a missing name
    // or devID. Program 1, read before the fault, stays, and the index is still taken from GLOBAL,
    // hence next=9. An empty name differs from a missing one: the call returns 0 and only the mark
    // is -402, yet program 3 behind it is not read.
    const ReadRow rows[] = {
        {"null text", nullptr, -101, "Invalid Param", " next=1", 0},
        {"not well-formed", "<PPRPROGRAM><PROGRAM>", -102,
         "Document Parse Data Failed, Maybe Invalid XML Format", " next=1", 0},
        {"empty text", "", -102, "Document Parse Data Failed, Maybe Invalid XML Format", " next=1",
         0},
        {"another root", "<PROGRAMS><PPRPROGRAM/></PROGRAMS>", -201, nullptr, " next=1", 0},
        {"program without used", cases[0].c_str(), -401, nullptr, "1:a:1[x@1,2,3,4] next=9", -401},
        {"window without bottom: its program is left out", cases[1].c_str(), -401, nullptr,
         "1:a:1[x@1,2,3,4] next=9", -401},
        {"program without name", cases[2].c_str(), -402, nullptr, "1:a:1[x@1,2,3,4] next=9", -402},
        {"window without devID", cases[3].c_str(), -402, nullptr, "1:a:1[x@1,2,3,4] next=9", -402},
        {"empty name ends the read", cases[4].c_str(), 0, nullptr, "1:a:1[x@1,2,3,4] next=9", -402},
        {"global without index", cases[5].c_str(), -401, nullptr, "1:a:1[x@1,2,3,4] next=1", -401},
        {"complete read", cases[6].c_str(), 0, nullptr, "1:a:1[x@1,2,3,4]|3:c:0[] next=9", 0},
        {"no programs keeps the index", cases[7].c_str(), 0, nullptr, " next=1", 0},
    };
    for (const ReadRow& row : rows) {
        SCOPED_TRACE(row.what);
        CXmlDecoderPreProgramManager store;
        char tiny[1];
        int length = 0;
        // One byte cannot hold even the print of an empty store, so this plants a known last
        // error. A row with a null lastError can then prove that the read did not touch it.
        ASSERT_EQ(store.saveToString(tiny, 1, &length), -102);
        ASSERT_EQ(store.lastError(), "Document to String Failed");
        EXPECT_EQ(store.loadFromString(row.text), row.result);
        EXPECT_EQ(store.lastError(), row.lastError ? row.lastError : "Document to String Failed");
        EXPECT_EQ(describe(store), QString::fromUtf8(row.stored));
        EXPECT_EQ(store.incompleteCode(), row.incomplete);
    }
}

TEST(DecoderPreProgram, ClearForgetsAnIncompleteRead) {
    CXmlDecoderPreProgramManager store;
    // An empty name gives result 0, so the caller learns of the early stop only through
    // incompleteCode().
    ASSERT_EQ(
        store.loadFromString("<PPRPROGRAM><PROGRAM id=\"1\" name=\"\" used=\"0\"/></PPRPROGRAM>"),
        0);
    EXPECT_EQ(store.incompleteCode(), -402);
    store.clear();
    EXPECT_EQ(store.incompleteCode(), 0);
    EXPECT_TRUE(store.programs().isEmpty());
}

TEST(DecoderPreProgram, IndexComesFromGlobalOrIsOneWithoutIt) {
    CXmlDecoderPreProgramManager store;
    ASSERT_EQ(store.loadFromString("<PPRPROGRAM><PROGRAM id=\"5\" name=\"a\" used=\"0\"/>"
                                   "<GLOBAL index=\"8\"/></PPRPROGRAM>"),
              0);
    EXPECT_EQ(store.nextProgramId(), 8);
    ASSERT_EQ(store.loadFromString("<PPRPROGRAM><PROGRAM id=\"6\" name=\"b\" used=\"-5\"/>"
                                   "</PPRPROGRAM>"),
              0);
    // Without GLOBAL the index falls back to 1. It neither keeps the 8 from the first read nor
    // moves past the stored ids 5 and 6.
    EXPECT_EQ(store.nextProgramId(), 1);
    EXPECT_TRUE(store.programs().value(6)->used);  // any non-zero value
    EXPECT_EQ(store.programs().size(), 2);         // a read adds to the store
    // Id 1 is free because only 5 and 6 are stored, so the index is used as it stands.
    EXPECT_EQ(store.createProgram(QStringLiteral("c"))->id, 1);
}

TEST(DecoderPreProgram, SameNameThreeTimesGivesNumberedNamesAndConsecutiveIds) {
    CXmlDecoderPreProgramManager store;
    seedIndex(store, 4);
    const QString n = QStringLiteral("New Scheme");
    // The first program keeps the plain name. Later ones get a space and the lowest number that
    // makes the name new, counted from 1, while ids run on from the seeded 4.
    const PreProgram* a = store.createProgram(n);
    const PreProgram* b = store.createProgram(n);
    const PreProgram* c = store.createProgram(n);
    EXPECT_EQ(a->name, n);
    EXPECT_EQ(b->name, QStringLiteral("New Scheme 1"));
    EXPECT_EQ(c->name, QStringLiteral("New Scheme 2"));
    EXPECT_EQ(a->id, 4);
    EXPECT_EQ(b->id, 5);
    EXPECT_EQ(c->id, 6);
    EXPECT_FALSE(c->used);
    EXPECT_TRUE(c->windows.isEmpty());
    // A numbered name counts as a name of its own in the lookup, which compares whole names: "New
    // Scheme 3" was not created and is not found.
    EXPECT_TRUE(store.hasProgramName(QStringLiteral("New Scheme 1")));
    EXPECT_FALSE(store.hasProgramName(QStringLiteral("New Scheme 3")));
    EXPECT_EQ(store.nextProgramId(), 7);
}

TEST(DecoderPreProgram, IndexAtAStoredIdNeverReplacesAProgram) {
    CXmlDecoderPreProgramManager store;
    ASSERT_EQ(store.loadFromString("<PPRPROGRAM><PROGRAM id=\"1\" name=\"kept\" used=\"1\"/>"
                                   "<PROGRAM id=\"3\" name=\"also\" used=\"0\"/>"
                                   "<GLOBAL index=\"1\"/></PPRPROGRAM>"),
              0);
    // The index 1 is taken by "kept", so numbering steps on to 2. The next creation finds 3 taken
    // by "also" and uses 4, which leaves the index at 5.
    const PreProgram* second = store.createProgram(QStringLiteral("new"));
    EXPECT_EQ(second->id, 2);
    const PreProgram* third = store.createProgram(QStringLiteral("newer"));
    EXPECT_EQ(third->id, 4);
    EXPECT_EQ(describe(store),
              QStringLiteral("1:kept:1[]|2:new:0[]|3:also:0[]|4:newer:0[] next=5"));
    const std::string text = printed(store);
    EXPECT_NE(text.find("name=\"kept\""), std::string::npos);
}

TEST(DecoderPreProgram, IndexAtTheLargestIdWrapsToTheMostNegativeOne) {
    // A document's index is any 32-bit number; numbering on from the largest one must not
    // overflow (the sanitized build stops on it) and must never reuse a stored id.
    CXmlDecoderPreProgramManager store;
    seedIndex(store, INT_MAX);
    EXPECT_EQ(store.createProgram(QStringLiteral("a"))->id, INT_MAX);
    // After 2147483647 the numbering goes on at -2147483648 and counts upwards from there.
    EXPECT_EQ(store.createProgram(QStringLiteral("b"))->id, INT_MIN);
    EXPECT_EQ(store.nextProgramId(), INT_MIN + 1);

    CXmlDecoderPreProgramManager full;
    // The second id is one above the largest int and is read as INT_MIN, so both ids around the
    // wrap are taken before anything is created.
    ASSERT_EQ(full.loadFromString("<PPRPROGRAM><PROGRAM id=\"2147483647\" name=\"top\" used=\"0\"/>"
                                  "<PROGRAM id=\"2147483648\" name=\"bottom\" used=\"0\"/>"
                                  "<GLOBAL index=\"2147483647\"/></PPRPROGRAM>"),
              0);
    // The search starts at INT_MAX, finds it and INT_MIN stored, and settles on INT_MIN + 1. The
    // count of 3 below shows that neither stored program was replaced.
    EXPECT_EQ(full.createProgram(QStringLiteral("c"))->id, INT_MIN + 1);
    EXPECT_EQ(full.programs().size(), 3);
    // The wrapped index prints and reads back as the same number.
    CXmlDecoderPreProgramManager copy;
    ASSERT_EQ(copy.loadFromString(printed(full).c_str()), 0);
    EXPECT_EQ(describe(copy), describe(full));
}

TEST(DecoderPreProgram, DuplicateIdKeepsTheLaterProgramAndFreesTheEarlier) {
    CXmlDecoderPreProgramManager store;
    // The earlier one holds a window: under the leak checker a replaced program that is not
    // freed shows here.
    ASSERT_EQ(store.loadFromString(
                  "<PPRPROGRAM><PROGRAM id=\"2\" name=\"first\" used=\"0\"><WND devID=\"x\" "
                  "left=\"1\" top=\"1\" right=\"9\" bottom=\"9\"/></PROGRAM><PROGRAM id=\"2\" "
                  "name=\"second\" used=\"1\"/><GLOBAL index=\"3\"/></PPRPROGRAM>"),
              0);
    // The empty brackets show that the replacing program does not inherit the window of the one it
    // replaced.
    EXPECT_EQ(describe(store), QStringLiteral("2:second:1[] next=3"));
    EXPECT_FALSE(store.hasProgramName(QStringLiteral("first")));
}

TEST(DecoderPreProgram, WindowsWithoutDeviceOrSizeStayInMemoryButAreNotPrinted) {
    CXmlDecoderPreProgramManager store;
    PreProgram* program = store.createProgram(QStringLiteral("p"));
    program->windows.append(new PreProgramWnd{QString(), QRect(0, 0, 100, 80)});
    // A default QRect has width and height 0, which is what makes it null.
    program->windows.append(new PreProgramWnd{QStringLiteral("null"), QRect()});
    // Width 0 puts right at 5 + 0 - 1 = 4, left of the left edge, but the height of 10 keeps the
    // rectangle from being null.
    program->windows.append(new PreProgramWnd{QStringLiteral("flat"), QRect(5, 5, 0, 10)});
    program->windows.append(new PreProgramWnd{QStringLiteral("kept"), QRect(0, 0, 1, 1)});
    const std::string text = printed(store);
    EXPECT_EQ(text.find("devID=\"\""), std::string::npos) << text;
    EXPECT_EQ(text.find("devID=\"null\""), std::string::npos) << text;
    // Zero width alone is no null rectangle: it is written.
    EXPECT_NE(text.find("devID=\"flat\""), std::string::npos) << text;
    EXPECT_NE(text.find("devID=\"kept\""), std::string::npos) << text;
    // Leaving windows out happens only in the text; printing does not remove them from the
    // program.
    EXPECT_EQ(program->windows.size(), 4);
}

TEST(DecoderPreProgram, BufferOneByteTooSmallFailsAndNullBufferIsRefused) {
    CXmlDecoderPreProgramManager store;
    store.createProgram(QStringLiteral("楼层"))
        ->windows.append(new PreProgramWnd{QStringLiteral("dec"), QRect(1, 2, 3, 4)});
    const std::string text = printed(store);
    // The buffer must also hold the closing zero byte, so the smallest size that works is one
    // above the text length.
    const int fits = int(text.size()) + 1;
    // Filled with x so that the zero which ends the string comparison below must have been written
    // by the store.
    std::vector<char> out(static_cast<size_t>(fits), 'x');
    int length = 0;
    // This size has room for the whole text but not for its closing zero, and that already counts
    // as a failure.
    EXPECT_EQ(store.saveToString(out.data(), fits - 1, &length), -102);
    EXPECT_EQ(store.lastError(), "Document to String Failed");
    EXPECT_EQ(store.saveToString(out.data(), fits, &length), 0);
    EXPECT_EQ(length, int(text.size()));
    EXPECT_EQ(std::string(out.data()), text);
    EXPECT_EQ(store.saveToString(nullptr, fits, &length), -101);
    EXPECT_EQ(store.lastError(), "Invalid Param");
}

TEST(DecoderPreProgram, RemoveDeletesOnlyAStoredProgram) {
    CXmlDecoderPreProgramManager store;
    // The id is copied because the program it comes from is deleted further down.
    const int id = store.createProgram(QStringLiteral("p"))->id;
    store.programs().value(id)->windows.append(new PreProgramWnd{QStringLiteral("d"), QRect()});
    EXPECT_FALSE(store.removeProgram(id + 1));
    EXPECT_TRUE(store.removeProgram(id));
    EXPECT_FALSE(store.removeProgram(id));
    EXPECT_TRUE(store.programs().isEmpty());
    // Removing a program does not give its id back: id 1 was used, so the next is 2 although the
    // store is empty.
    EXPECT_EQ(store.nextProgramId(), id + 1);
}

}  // namespace
