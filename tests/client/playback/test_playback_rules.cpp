// The search form's rules, the picking of result records and the download list's texts and
// deletion order, by tables.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <vector>

#include "client/controller/playback/RecordSearch.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/ItemRoles.h"
#include "client/playback/PlaybackRules.h"
#include "client/playback/RecordSelection.h"
#include "client/playback/SearchResultPanel.h"

using playbackrules::ActionButtons;
using playbackrules::actionButtons;
using playbackrules::ChannelSelection;
using playbackrules::InputCheck;
using playbackrules::YearCheck;

using playbackrules::checkInput;
using playbackrules::inputCheckKey;
using playbackrules::kSourceDevice;
using playbackrules::kSourcePlatform;
using playbackrules::recordTypeKey;
using playbackrules::recordTypes;
using playbackrules::sourceKey;

namespace {

// The texts expected below come from the same language table the code under test uses, so the
// tests do not depend on the wording. Tests of the keys themselves compare the raw key instead.
QString ui(const char* key) {
    return CInitLanguage::instance()->getString(QLatin1String(key));
}

// Types 0 to 3 belong to both sources and 4 to 9 to the device alone. An unknown source or type
// has a null key rather than an empty one, which is why the two null checks use EXPECT_EQ and not
// EXPECT_STREQ.
TEST(PlaybackRules, SourcesAndRecordTypes) {
    EXPECT_STREQ(sourceKey(kSourcePlatform), "Playback.platform");
    EXPECT_STREQ(sourceKey(kSourceDevice), "Playback.device");
    EXPECT_EQ(sourceKey(2), nullptr);
    EXPECT_EQ(recordTypes(kSourcePlatform), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(recordTypes(kSourceDevice), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_STREQ(recordTypeKey(0), "Playback.AllRecord");
    EXPECT_STREQ(recordTypeKey(9), "Playback.ManualPicture");
    EXPECT_EQ(recordTypeKey(10), nullptr);
}

TEST(PlaybackRules, ButtonRulesOverSourceTypeAndMode) {
    struct Row {
        int source, type;
        bool multi, playByTime, downloadByTime, searchPath;
    };
    // Search is on in every row. Source 0 has the search path and no download by time, source 1
    // the reverse. With type 4 of source 1, a second channel takes away download by time but
    // leaves play by time; types 5, 7 and 9 lose both.
    const Row rows[] = {
        {0, 0, false, true, false, true},   {0, 3, false, true, false, true},
        {0, 0, true, true, false, true},    {1, 0, false, true, true, false},
        {1, 4, false, true, true, false},   {1, 4, true, true, false, false},
        {1, 5, false, false, false, false}, {1, 9, false, false, false, false},
        {1, 7, true, false, false, false},
    };
    for (const Row& r : rows) {
        const ActionButtons b = actionButtons(r.source, r.type, r.multi);
        // The checks of all rows share the same source lines, so the trace is what tells which row
        // failed, as "1/4/1".
        SCOPED_TRACE(testing::Message() << r.source << "/" << r.type << "/" << r.multi);
        EXPECT_TRUE(b.search);
        EXPECT_EQ(b.playByTime, r.playByTime);
        EXPECT_EQ(b.downloadByTime, r.downloadByTime);
        EXPECT_EQ(b.searchPath, r.searchPath);
    }
}

TEST(PlaybackRules, InputIsCheckedInOrder) {
    const QDateTime d1999(QDate(1999, 12, 31), QTime(10, 0));
    const QDateTime d2026(QDate(2026, 5, 4), QTime(10, 0));
    struct Row {
        int channels;
        QDateTime begin, end;
        YearCheck year;
        InputCheck expected;
    };
    // Several rows break two rules at once to pin down which is reported. No channel wins over a
    // reversed span and over the year 1999; a reversed span in 1999 is told as reversed. Equal
    // times are refused too, so the shortest accepted span here is one second. Skip lifts the year
    // rule only: the last row has an invalid end and is still refused.
    const Row rows[] = {
        {0, d2026.addSecs(60), d2026, YearCheck::Apply, InputCheck::NoChannel},
        {0, d1999, d2026, YearCheck::Apply, InputCheck::NoChannel},
        {1, d2026, d2026, YearCheck::Apply, InputCheck::BeginNotBeforeEnd},
        {1, d1999.addSecs(60), d1999, YearCheck::Apply, InputCheck::BeginNotBeforeEnd},
        {1, d1999, d1999.addSecs(60), YearCheck::Apply, InputCheck::BeforeYear2000},
        {1, d1999, d1999.addSecs(60), YearCheck::Skip, InputCheck::Ok},
        {4, d2026, d2026.addSecs(1), YearCheck::Apply, InputCheck::Ok},
        // A time the clock skipped (an invalid local time) is refused before any other check.
        {1, QDateTime(), d2026, YearCheck::Apply, InputCheck::TimeNotOnTheClock},
        {1, d1999, QDateTime(), YearCheck::Skip, InputCheck::TimeNotOnTheClock},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(checkInput(r.channels, r.begin, r.end, r.year), r.expected)
            << r.channels << " " << r.begin.toString().toStdString();
    }
    EXPECT_STREQ(inputCheckKey(InputCheck::NoChannel),
                 "Tip.Playback.Please choose a channel to search.");
    EXPECT_STREQ(inputCheckKey(InputCheck::BeginNotBeforeEnd),
                 "Tip.Playback.Begin time is later than end time.");
    // The year refusal has no text of its own about the date; it is told as no record found.
    EXPECT_STREQ(inputCheckKey(InputCheck::BeforeYear2000), "Tip.No Record");
    EXPECT_STREQ(inputCheckKey(InputCheck::TimeNotOnTheClock),
                 "Tip.Playback.The clock skips this time on that day.");
}

// A department with a device (not listable) and six channels.
class TickModelTest : public testing::Test {
protected:
    // The model takes ownership of the department, and through appendRow of everything below it.
    // The rows sit at fixed places, department 0, device 0 below it, channels 0 to 5 below that,
    // and channel() and device() rely on this.
    void SetUp() override {
        auto* department = new QStandardItem(QStringLiteral("North"));
        department->setData(nodetype::Department, itemrole::NodeType);
        auto* device = new QStandardItem(QStringLiteral("car"));
        device->setData(nodetype::Device, itemrole::NodeType);
        device->setCheckable(true);
        department->appendRow(device);
        for (int i = 0; i < 6; ++i) {
            auto* channel = new QStandardItem(QStringLiteral("ch%1").arg(i));
            channel->setData(QStringLiteral("car-%1").arg(i), itemrole::NodeId);
            // The last channel has another node type, so that the step ticking item 5 shows this
            // type is listable as well.
            channel->setData(i == 5 ? nodetype::SingleNodeDevice : nodetype::Channel,
                             itemrole::NodeType);
            channel->setCheckable(true);
            device->appendRow(channel);
        }
        m_model.appendRow(department);
    }
    QModelIndex channel(int i) { return m_model.index(i, 0, device()); }
    QModelIndex device() { return m_model.index(0, 0, m_model.index(0, 0)); }

    // Ticks or unticks the item as a click does, then applies it; the entry to untick is
    // unticked as the form does. Returns the outcome.
    ChannelSelection::Outcome click(const QModelIndex& item, bool multi) {
        // The check state is flipped before applyTick runs, because a view has already changed the
        // item when its click is reported. applyTick thus sees the new state: ticked means add,
        // unticked means remove.
        const bool ticked = item.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        m_model.setData(item, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        const ChannelSelection::Result r = m_selection.applyTick(item, multi);
        // An invalid index means there is nothing to untick. Otherwise the entry must be unticked
        // here: when car-1 replaces car-0 in single mode, two channels would else stay ticked with
        // one listed.
        if (r.untick.isValid()) {
            m_model.setData(r.untick, Qt::Unchecked, Qt::CheckStateRole);
        }
        return r.outcome;
    }
    QStringList listed() {
        QStringList ids;
        for (const QModelIndex& i : m_selection.indexes()) {
            ids << i.data(itemrole::NodeId).toString();
        }
        return ids;
    }
    // Counts channels only. The device row keeps the tick of its ignored click, and that must not
    // disturb the comparison with the list.
    int ticked() {
        int n = 0;
        for (int i = 0; i < 6; ++i) {
            n += channel(i).data(Qt::CheckStateRole).toInt() == Qt::Checked ? 1 : 0;
        }
        return n;
    }

    QStandardItemModel m_model;
    // Declared after the model, so it is destroyed first, while the model its entries point into
    // still exists.
    ChannelSelection m_selection;
};

TEST_F(TickModelTest, SingleAndMultiChannelTicking) {
    using O = ChannelSelection::Outcome;
    struct Step {
        int item;  // -1: the device row
        bool multi;
        O outcome;
        const char* listed;
    };
    // The steps share one selection, so their order matters. Single mode holds one entry, and a
    // new tick replaces it. Multi mode holds four in the order of ticking: with 5, 2, 3 and 4
    // listed, 0 is refused; removing 2 frees a place, and 0 then goes to the end, not into the
    // gap.
    const Step steps[] = {
        {0, false, O::Appended, "car-0"},
        {1, false, O::Replaced, "car-1"},
        {-1, false, O::Ignored, "car-1"},
        {1, false, O::Removed, ""},
        {5, true, O::Appended, "car-5"},
        {2, true, O::Appended, "car-5,car-2"},
        {3, true, O::Appended, "car-5,car-2,car-3"},
        {4, true, O::Appended, "car-5,car-2,car-3,car-4"},
        {0, true, O::Refused, "car-5,car-2,car-3,car-4"},
        {2, true, O::Removed, "car-5,car-3,car-4"},
        {0, true, O::Appended, "car-5,car-3,car-4,car-0"},
    };
    for (const Step& s : steps) {
        const QModelIndex item = s.item < 0 ? device() : channel(s.item);
        EXPECT_EQ(click(item, s.multi), s.outcome) << s.item;
        EXPECT_EQ(listed().join(QLatin1Char(',')), QLatin1String(s.listed)) << s.item;
        EXPECT_EQ(ticked(), listed().size()) << "every listed item is ticked, no other";
    }
}

TEST_F(TickModelTest, RowsLeavingTheModelLeaveTheList) {
    click(channel(1), true);
    click(channel(3), true);
    // Of the rows asked for only car-3 is listed, so one entry comes back; car-1 on row 1 is
    // outside the range and stays.
    EXPECT_EQ(m_selection.takeUnder(device(), 3, 4).size(), 1);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("car-1")});
    // Removes the department with the whole tree below it. The selection is not told through
    // takeUnder this time and has to notice by itself that car-1 has gone.
    m_model.removeRow(0);
    EXPECT_TRUE(m_selection.indexes().isEmpty()) << "an entry whose row went is dropped";
}

// A result page of four records.
class ResultModelTest : public testing::Test {
protected:
    // The check state, channel id and times are all on the item of column 0; column 1 has only a
    // text. Row r begins at 10:0r, which makes the minute of a record the number of its row.
    void SetUp() override {
        for (int r = 0; r < 4; ++r) {
            auto* number = new QStandardItem(QString::number(r + 1));
            number->setCheckable(true);
            number->setCheckState(Qt::Unchecked);
            number->setData(QStringLiteral("car-1-1"), itemrole::NodeId);
            number->setData(begin(r), recordsearch::kBeginRole);
            number->setData(begin(r).addSecs(60), recordsearch::kEndRole);
            m_model.appendRow({number, new QStandardItem(QStringLiteral("span"))});
        }
    }
    static QDateTime begin(int row) { return QDateTime(QDate(2026, 5, 4), QTime(10, row)); }
    // Sets the state first and reports the click second, as the handler reads the tick from the
    // model. The tick is set on column 0 whichever column is clicked.
    void tick(int row, bool on, int column = 0) {
        m_model.setData(m_model.index(row, 0), on ? Qt::Checked : Qt::Unchecked,
                        Qt::CheckStateRole);
        recordpick::onResultTableClicked(m_sel, m_model.index(row, column));
    }
    // Gives the rows in the order the selection holds them, not sorted, so that the tests can
    // check the picking order.
    QList<int> picked() const {
        QList<int> rows;
        for (const RecordItem& r : m_sel.selected) {
            rows << r.begin.time().minute();
        }
        return rows;
    }
    QStandardItemModel m_model;
    RecordSelection m_sel;
};

TEST_F(ResultModelTest, PickingOrderSelectAllAndPageTurns) {
    tick(0, true);
    tick(2, true);
    EXPECT_EQ(picked(), (QList<int>{0, 2}));
    tick(0, false);
    EXPECT_EQ(picked(), (QList<int>{2}));
    EXPECT_FALSE(m_sel.allSelected);
    for (int r : {0, 1, 3}) {
        tick(r, true);
    }
    // Row 2 stayed selected from before and keeps its first place; the later ticks follow it. The
    // fourth pick completes the page and raises the flag.
    EXPECT_EQ(picked(), (QList<int>{2, 0, 1, 3}));
    EXPECT_TRUE(m_sel.allSelected);
    // Select-all with everything selected unticks all and picks nothing; twice ticks all.
    recordpick::onSelectAll(m_sel, &m_model);
    EXPECT_TRUE(picked().isEmpty());
    EXPECT_EQ(m_model.index(3, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    recordpick::onSelectAll(m_sel, &m_model);
    // Select-all picks from top to bottom, so the earlier order 2, 0, 1, 3 is gone.
    EXPECT_EQ(picked(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(m_model.index(3, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // A click on another column of a ticked row picks nothing; with every row still selected
    // the flag stays set.
    recordpick::onResultTableClicked(m_sel, m_model.index(1, 1));
    EXPECT_EQ(picked(), (QList<int>{0, 1, 2, 3}));
    EXPECT_TRUE(m_sel.allSelected);
    tick(3, false);
    recordpick::onResultTableClicked(m_sel, m_model.index(1, 2));
    // Three of the four rows are left, so the flag has to fall.
    EXPECT_FALSE(m_sel.allSelected);
    EXPECT_EQ(picked(), (QList<int>{0, 1, 2}));
    // A page turn empties only the selected records: accepted ones are not picked again.
    recordpick::cleanSelection(m_sel);
    EXPECT_TRUE(picked().isEmpty());
    tick(1, true);
    EXPECT_TRUE(picked().isEmpty());
    // Unlike cleanSelection, this forgets the accepted records as well, so the same tick on row 1
    // that was passed over just before is picked now.
    recordpick::resetSelection(m_sel);
    tick(1, true);
    EXPECT_EQ(picked(), (QList<int>{1}));
    // Column 1 carries none of the record's roles, so its index yields an empty record even though
    // its row is a valid one.
    EXPECT_EQ(RecordItem::fromIndex(m_model.index(1, 1)), RecordItem());
}

TEST(DownloadList, ProgressTexts) {
    // From 100 up the text is the finished one, so 150 does not show as a percentage. Of the
    // negative values -1 is the failure and -2 shows as 0%, while -7 is printed as it is.
    const std::pair<int, QString> rows[] = {
        {0, ui("Playback.Waiting")},          {57, QStringLiteral("57%")},
        {100, ui("Playback.Finished")},       {150, ui("Playback.Finished")},
        {-1, ui("Playback.download failed")}, {-2, QStringLiteral("0%")},
        {-7, QStringLiteral("-7%")}};
    for (const auto& r : rows) {
        EXPECT_EQ(downloadlist::progressText(r.first), r.second) << r.first;
    }
    // Guards the table above: if the language table were not loaded and gave back the key, both
    // sides would agree and the rows would prove nothing.
    EXPECT_NE(ui("Playback.Waiting"), QStringLiteral("Playback.Waiting"));
}

TEST(DownloadList, DelegatePaintsOnlyTheProgressText) {
    QStandardItemModel model(1, 3);
    model.setData(model.index(0, 2), 57);
    CDownloadListDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 80, 24);
    // A selected item is the case where a stock delegate would draw its highlight, so the
    // comparison would catch one.
    option.state |= QStyle::State_Selected;
    QImage painted(80, 24, QImage::Format_RGB32);
    QImage expected = painted;
    // A new QImage has undefined pixels. Both are filled alike, or the comparison could fail on
    // pixels that no one painted.
    painted.fill(Qt::white);
    expected.fill(Qt::white);
    {
        QPainter p(&painted);
        delegate.paint(&p, option, model.index(0, 2));
    }
    {
        QPainter p(&expected);
        // The expected picture is drawn with the same default font and rectangle, so the exact
        // comparison holds whatever fonts the machine has.
        p.drawText(option.rect, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("57%"));
    }
    EXPECT_EQ(painted, expected) << "centred text, no highlight or bar";
}

TEST(DownloadList, DeletionRunsInRowOrderWithRemovedCounts) {
    QStandardItemModel model(8, 3);
    // Five cells of three rows, out of order and with rows 2 and 5 twice, as a table selection by
    // cells can give them. Sorting leaves one index for each row: 2, 3, 5.
    const QList<QModelIndex> selected = {model.index(2, 0), model.index(2, 1), model.index(5, 0),
                                         model.index(5, 2), model.index(3, 0)};
    QList<QModelIndex> sorted;
    downloadlist::selectedDownloadItemSort(selected, sorted);
    ASSERT_EQ(sorted.size(), 3);
    std::vector<std::pair<int, int>> calls;
    // The callback gets the index and the number of rows removed so far. This one leaves the model
    // alone; one that deletes can subtract the number, as each removal moves the later rows up by
    // one.
    const int removed = downloadlist::removeDownloadItems(sorted, [&](const QModelIndex& i, int n) {
        calls.emplace_back(i.row(), n);
        return i.row() != 3;  // row 3 refuses
    });
    // Row 3 is called with 1 because row 2 went. It refuses and is not counted, so row 5 gets 1
    // again, and the total is 2.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{2, 0}, {3, 1}, {5, 1}}));
    EXPECT_EQ(removed, 2);
}

}  // namespace
