// The playback widgets as an operator uses them, with the controller on the real SDK against
// the simulated platform: ticking channels and searching, paging and picking result rows,
// the refusals of the form, the track search, and the download list with its progress texts
// and its Delete menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <cstring>

#include "client/controller/playback/Playback.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/foundation/ItemRoles.h"
#include "client/playback/PlaybackOption.h"
#include "client/playback/RecordSelection.h"
#include "client/playback/SearchResultPanel.h"
#include "client/widgets/DeviceFilterModels.h"
#include "client/widgets/MyTabWidget.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/GpsTrackTestSupport.h"
#include "tests/client/controller/OrgTextTestSupport.h"
#include "tests/client/controller/PlaybackFixture.h"
#include "tests/client/playback/ItemViewTestSupport.h"
#include "tests/support/CutRows.h"
#include "tests/support/QtWaitUntil.h"
#include "tests/support/ToolTipProbe.h"

namespace {

using itemclicks::checkBoxOf;
using sendral::test::QtWaitUntil;

const QDate kDay(2026, 5, 4);

QDateTime at(const QTime& time) {
    return QDateTime(kDay, time);
}

// The page around the widgets: the form and the result list shown side by side, the picks kept
// as the playback page keeps them.
struct Page {
    Page() {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(form = new CPlaybackOption);
        layout->addWidget(results = new CSearchResultPanel);
        QObject::connect(
            results->table(), &QAbstractItemView::clicked, &window,
            [this](const QModelIndex& i) { recordpick::onResultTableClicked(picks, i); });
        QObject::connect(results->selectAllButton(), &QToolButton::clicked, &window,
                         [this] { recordpick::onSelectAll(picks, results->table()->model()); });
        QObject::connect(results, &CSearchResultPanel::pageChanged, &window,
                         [this] { recordpick::cleanSelection(picks); });
        QObject::connect(form, &CPlaybackOption::searched, &window,
                         [this](QDate, int, int, QStringList texts, bool) {
                             recordpick::resetSelection(picks);
                             results->channelLabel()->setText(texts.value(0));
                             results->timeLabel()->setText(texts.value(1));
                         });
        window.resize(800, 700);
        window.show();
        EXPECT_TRUE(sendral::test::WaitExposed(&window));
        form->deviceTree->expandAll();
    }

    // The tree row of a device-model id, as the tree shows it.
    QModelIndex treeRow(const QString& id) const {
        QAbstractItemModel* model = CClient::instance()->getCheckableDeviceModel();
        const QModelIndex source = model
                                       ->match(model->index(0, 0), itemrole::NodeId, id, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive)
                                       .value(0);
        return form->deviceTree->filterModel()->mapFromSource(source);
    }
    // Clicks the tick box of the tree row.
    void tick(const QString& id) {
        const QModelIndex row = treeRow(id);
        ASSERT_TRUE(row.isValid()) << id.toStdString();
        form->deviceTree->scrollTo(row);
        QTest::mouseClick(form->deviceTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          checkBoxOf(form->deviceTree, row));
    }
    bool ticked(const QString& id) const {
        return treeRow(id).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    QStringList listed() const {
        QStringList ids;
        for (const QModelIndex& i : form->selectedChannels()) {
            ids << i.data(itemrole::NodeId).toString();
        }
        return ids;
    }
    void tickResult(int row) {
        CTableView* t = results->table();
        const QModelIndex index = t->model()->index(row, 0);
        t->scrollTo(index);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, checkBoxOf(t, index));
    }
    QList<QTime> picked() const {
        QList<QTime> begins;
        for (const RecordItem& r : picks.selected) {
            begins << r.begin.time();
        }
        return begins;
    }
    void setSpan(const QTime& begin, const QTime& end, const QDate& day = kDay) {
        form->dateEdit->setDate(day);
        form->beginTimeEdit->setTime(begin);
        form->endTimeEdit->setTime(end);
    }

    // The record search a click started has its answer on the page.
    static bool answered() {
        return QtWaitUntil(
            [] { return !CClient::instance()->playback()->search()->searchRunning(); });
    }

    QWidget window;
    CPlaybackOption* form;
    CSearchResultPanel* results;
    RecordSelection picks;
};

class PlaybackFormE2eTest : public cliente2e::ClientE2eTest {
protected:
    void configureCms(SimCmsConfig& config) override { config.recordsPerAnswer = 64; }

    // car-1's first camera: `count` one-minute records from 08:00 in device storage.
    void addRecords(int count) {
        const uint32_t t0 = static_cast<uint32_t>(at(QTime(8, 0)).toSecsSinceEpoch());
        for (int i = 0; i < count; ++i) {
            m_platform->Cms().AddRecording(
                {"car-1$0", 2, t0 + i * 60u, t0 + (i + 1) * 60u, "disk#7", 1536, ""});
        }
    }
    QStringList boxTexts() const {
        QStringList texts;
        for (const ModalBoxRequest& box : m_boxes) {
            texts << box.text;
        }
        return texts;
    }
    static QString ui(const char* key) {
        return CInitLanguage::instance()->getString(QLatin1String(key));
    }
    size_t queries() const { return m_platform->Cms().Log().Count(CYQOP_cuQueryRecord); }
};

TEST_F(PlaybackFormE2eTest, SearchPagesAndPicks) {
    addRecords(70);
    CClient* client = loggedIn();
    Page page;
    QSignalSpy searched(page.form, &CPlaybackOption::searched);
    QSignalSpy pages(page.results, &CSearchResultPanel::pageChanged);

    page.tick(QStringLiteral("car-1-1"));
    EXPECT_EQ(page.listed(), QStringList{QStringLiteral("car-1-1")});
    QTest::keyClick(page.form->sourceBox, Qt::Key_Down);
    ASSERT_EQ(page.form->sourceCode(), 1);
    EXPECT_EQ(page.form->typeBox->count(), 10);
    EXPECT_TRUE(page.form->downloadByTimeButton->isEnabled());
    EXPECT_FALSE(page.form->searchPathButton->isEnabled());
    page.setSpan(QTime(0, 0), QTime(23, 59, 59));
    QTest::mouseClick(page.form->searchButton, Qt::LeftButton);
    ASSERT_TRUE(page.answered());

    QAbstractItemModel* rows = page.results->table()->model();
    ASSERT_EQ(rows, client->resultModel());
    EXPECT_EQ(rows->rowCount(), 64);
    ASSERT_EQ(searched.count(), 1);
    EXPECT_EQ(searched[0][0].toDate(), kDay);
    EXPECT_EQ(searched[0][1].toInt(), 1);
    EXPECT_EQ(searched[0][2].toInt(), 0);
    EXPECT_EQ(
        searched[0][3].toStringList(),
        (QStringList{QStringLiteral("car-1-1"), QStringLiteral("2026/05/04 00:00:00-23:59:59")}));
    EXPECT_TRUE(searched[0][4].toBool());
    EXPECT_EQ(page.results->channelLabel()->text(), QStringLiteral("car-1-1"));
    // The channel's id comes from the server: shown as its text, never read as markup.
    EXPECT_EQ(page.results->channelLabel()->textFormat(), Qt::PlainText);

    // Ticks in the table pick records in ticking order.
    page.tickResult(0);
    page.tickResult(2);
    EXPECT_EQ(page.picked(), (QList<QTime>{QTime(8, 0), QTime(8, 2)}));
    page.tickResult(0);
    EXPECT_EQ(page.picked(), (QList<QTime>{QTime(8, 2)}));
    // Select all ticks every row and picks them in row order; again unticks all.
    QTest::mouseClick(page.results->selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(page.picked().size(), 64);
    EXPECT_EQ(page.picked().value(63), QTime(9, 3));
    EXPECT_EQ(rows->index(5, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::mouseClick(page.results->selectAllButton(), Qt::LeftButton);
    EXPECT_TRUE(page.picked().isEmpty());
    EXPECT_EQ(rows->index(5, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    page.tickResult(1);
    EXPECT_EQ(page.picked(), (QList<QTime>{QTime(8, 1)}));

    // The next page, and back: the picks are emptied, what was picked stays accepted.
    QTest::mouseClick(page.results->nextPageButton(), Qt::LeftButton);
    ASSERT_TRUE(page.answered());
    EXPECT_EQ(pages.count(), 1);
    EXPECT_EQ(rows->rowCount(), 6);
    EXPECT_EQ(rows->index(0, 0).data(recordsearch::kBeginRole).toDateTime(), at(QTime(9, 4)));
    EXPECT_TRUE(page.picked().isEmpty());
    // Without a further page the rows stay, and so do their ticks and picks: Download and Play
    // take the row still ticked.
    page.tickResult(2);
    EXPECT_EQ(page.picked(), (QList<QTime>{QTime(9, 6)}));
    const size_t sent = queries();
    QTest::mouseClick(page.results->nextPageButton(), Qt::LeftButton);
    EXPECT_EQ(pages.count(), 1) << "no page turn without a further page";
    EXPECT_EQ(queries(), sent);
    EXPECT_EQ(rows->rowCount(), 6);
    EXPECT_EQ(rows->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(page.picked(), (QList<QTime>{QTime(9, 6)}));
    QTest::mouseClick(page.results->previousPageButton(), Qt::LeftButton);
    ASSERT_TRUE(page.answered());
    EXPECT_EQ(pages.count(), 2);
    ASSERT_EQ(rows->rowCount(), 64);
    EXPECT_EQ(rows->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    page.tickResult(1);
    EXPECT_TRUE(page.picked().isEmpty()) << "accepted before the page turn";
    page.tickResult(3);
    EXPECT_EQ(page.picked(), (QList<QTime>{QTime(8, 3)}));
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(PlaybackFormE2eTest, RefusalsTicksAndARebuild) {
    addRecords(3);
    CClient* client = loggedIn();
    Page page;
    QSignalSpy searched(page.form, &CPlaybackOption::searched);
    QSignalSpy plays(page.form, &CPlaybackOption::playByTime);
    const size_t sent = queries();

    // The checks, in their order.
    page.setSpan(QTime(10, 0), QTime(10, 0), QDate(1999, 1, 1));
    QTest::mouseClick(page.form->searchButton, Qt::LeftButton);
    page.tick(QStringLiteral("car-1-1"));
    QTest::mouseClick(page.form->searchButton, Qt::LeftButton);
    QTest::mouseClick(page.form->playByTimeButton, Qt::LeftButton);
    page.setSpan(QTime(10, 0), QTime(11, 0), QDate(1999, 1, 1));
    QTest::mouseClick(page.form->searchButton, Qt::LeftButton);
    QTest::mouseClick(page.form->playByTimeButton, Qt::LeftButton);
    EXPECT_EQ(boxTexts(), (QStringList{ui("Tip.Playback.Please choose a channel to search."),
                                       ui("Tip.Playback.Begin time is later than end time."),
                                       ui("Tip.Playback.Begin time is later than end time."),
                                       ui("Tip.No Record")}));
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Warning);
    EXPECT_EQ(m_boxes[3].kind, ModalBoxKind::Information);
    EXPECT_EQ(m_boxes[3].title, ui("System.Prompt"));
    EXPECT_EQ(queries(), sent) << "nothing asked of the server";
    EXPECT_EQ(searched.count(), 0);
    ASSERT_EQ(plays.count(), 1) << "play by time has no year check";
    m_boxes.clear();

    // Single mode keeps the last ticked channel; a department row lists nothing.
    page.tick(QStringLiteral("van-1-1"));
    EXPECT_EQ(page.listed(), QStringList{QStringLiteral("van-1-1")});
    EXPECT_FALSE(page.ticked(QStringLiteral("car-1-1")));
    // Multi-channel mode forgets every tick; the fifth channel is refused.
    QTest::mouseClick(page.form->MultyCheck, Qt::LeftButton);
    EXPECT_TRUE(page.listed().isEmpty());
    EXPECT_FALSE(page.ticked(QStringLiteral("van-1-1")));
    const QStringList five = {QStringLiteral("car-1-1"), QStringLiteral("car-1-2"),
                              QStringLiteral("ipc-1"), QStringLiteral("van-1-1"),
                              QStringLiteral("van-1-2")};
    for (const QString& id : five) {
        page.tick(id);
    }
    EXPECT_EQ(page.listed(), five.mid(0, 4));
    EXPECT_FALSE(page.ticked(QStringLiteral("van-1-2")));
    EXPECT_EQ(boxTexts(), QStringList{ui("Tip.You can only add 4 channels to the list!")});
    page.tick(QStringLiteral("car-1-2"));
    EXPECT_EQ(page.listed(), (QStringList{five[0], five[2], five[3]}));

    // An update of the device model that keeps the rows keeps their ticks and the list: the
    // next tick of a listed channel takes it off, a further one lists it again at the end.
    const QStringList kept = {five[0], five[2], five[3]};
    client->updateDeviceInfo();
    page.form->deviceTree->expandAll();
    EXPECT_EQ(page.listed(), kept);
    for (const QString& id : five) {
        EXPECT_EQ(page.ticked(id), kept.contains(id)) << id.toStdString();
    }
    page.tick(QStringLiteral("car-1-1"));
    EXPECT_FALSE(page.ticked(QStringLiteral("car-1-1")));
    EXPECT_EQ(page.listed(), (QStringList{five[2], five[3]}));
    page.tick(QStringLiteral("car-1-1"));
    EXPECT_TRUE(page.ticked(QStringLiteral("car-1-1")));
    EXPECT_EQ(page.listed(), (QStringList{five[2], five[3], five[0]}));
    EXPECT_EQ(boxTexts(), QStringList{ui("Tip.You can only add 4 channels to the list!")});
}

// An organisation change pushed by the server while channels are ticked: a removed channel
// leaves the ticks and the list, a device that lost the playback right is unticked and off the
// list, a renamed device's channel stays ticked and listed, a new device's channels come
// unticked and can be listed up to the limit.
TEST_F(PlaybackFormE2eTest, TicksAndListFollowAnOrganisationChange) {
    CClient* client = loggedIn();
    Page page;
    QTest::mouseClick(page.form->MultyCheck, Qt::LeftButton);
    const QStringList ticked = {QStringLiteral("car-1-2"), QStringLiteral("ipc-1"),
                                QStringLiteral("van-1-1"), QStringLiteral("car-1-1")};
    for (const QString& id : ticked) {
        page.tick(id);
    }
    ASSERT_EQ(page.listed(), ticked);

    // car-1 without its rear camera, ipc-1 with the live right only, van-1 renamed, car-9 new.
    m_platform->Cms().SetOrganisation(
        1, orgtext::organization(
               orgtext::department(
                   1, "North",
                   orgtext::device("car-1", "car", 2, cliente2e::kRights, {{1, "front"}}, 1) +
                       orgtext::device("ipc-1", "ipc", 1, "9001:1", {{1, "lens"}}) +
                       orgtext::device("car-9", "car new", 2, cliente2e::kRights,
                                       {{1, "left"}, {2, "right"}})) +
               orgtext::department(2, "South",
                                   orgtext::device("van-1", "van renamed", 2, cliente2e::kRights,
                                                   {{1, "x", 1}, {2, "y"}}))));
    QSignalSpy updated(client, &CClient::expand);
    ASSERT_EQ(m_platform->Cms().PushFunMessage(1, 0), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return updated.count() >= 1; }));
    page.form->deviceTree->expandAll();

    EXPECT_FALSE(page.treeRow(QStringLiteral("car-1-2")).isValid());
    EXPECT_EQ(page.listed(), (QStringList{QStringLiteral("van-1-1"), QStringLiteral("car-1-1")}));
    EXPECT_TRUE(page.ticked(QStringLiteral("van-1-1")));
    EXPECT_TRUE(page.ticked(QStringLiteral("car-1-1")));
    EXPECT_EQ(page.treeRow(QStringLiteral("van-1-1")).parent().data().toString(),
              QStringLiteral("van renamed"));
    const QModelIndex ipc = page.treeRow(QStringLiteral("ipc-1"));
    EXPECT_FALSE(page.ticked(QStringLiteral("ipc-1")));
    EXPECT_FALSE(ipc.flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(page.ticked(QStringLiteral("car-9-1")));

    page.tick(QStringLiteral("car-9-1"));
    page.tick(QStringLiteral("car-9-2"));
    page.tick(QStringLiteral("car-1-1"));
    page.tick(QStringLiteral("car-1-1"));
    EXPECT_EQ(page.listed(), (QStringList{QStringLiteral("van-1-1"), QStringLiteral("car-9-1"),
                                          QStringLiteral("car-9-2"), QStringLiteral("car-1-1")}));
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    page.tick(QStringLiteral("ipc-1"));
    EXPECT_FALSE(page.ticked(QStringLiteral("ipc-1")));
    EXPECT_EQ(page.listed().size(), 4);
}

// The controller's boxes run an event loop; a row that the device model gains while one is open
// (an organisation change gives the car a new first camera) moves the ticked channel, and the
// search still names the channel that was searched.
TEST_F(PlaybackFormE2eTest, TheDeviceModelChangesWhileTheControllersBoxIsOpen) {
    loggedIn();
    Page page;
    QSignalSpy searched(page.form, &CPlaybackOption::searched);
    page.tick(QStringLiteral("car-1-1"));
    page.setSpan(QTime(20, 0), QTime(21, 0));
    const QPersistentModelIndex ticked =
        page.form->deviceTree->filterModel()->mapToSource(page.treeRow(QStringLiteral("car-1-1")));
    ASSERT_EQ(ticked.row(), 0);
    const std::string camera = "\" camera=\"1\" type=\"0\"/>";
    const std::string car =
        "<Device id=\"car-1\" title=\"car\" desc=\"\" ip=\"10.0.0.7\" type=\"device.type.Bus\" "
        "manufacturer=\"0\" model=\"m\" channel=\"3\" alertout=\"0\" alert=\"1\" rights=\"" +
        cliente2e::kRights +
        "\" port=\"34567\" user=\"admin\" password=\"devsecret\" typeid=\"1\">"
        "<Channel id=\"added-1\" num=\"1\" title=\"added" +
        camera + "<Channel id=\"car-1-1\" num=\"2\" title=\"front" + camera +
        "<Channel id=\"car-1-2\" num=\"3\" title=\"rear" + camera +
        "<Alarm num=\"1\" title=\"input 1\" alertgrade=\"1\" alerttype=\"2\"/></Device>";
    const ModalBoxPresenter recording = setModalBoxPresenter([&](const ModalBoxRequest& r) {
        m_boxes.append(r);
        if (m_boxes.size() == 1) {
            m_platform->Cms().SetOrganisation(
                1, orgtext::organization(orgtext::department(1, "North", car)));
            QSignalSpy updated(CClient::instance(), &CClient::expand);
            EXPECT_EQ(m_platform->Cms().PushFunMessage(1, 0), 1);
            EXPECT_TRUE(QtWaitUntil([&] { return updated.count() >= 1; }));
            EXPECT_EQ(ticked.row(), 1);
        }
        return ModalBoxButton::Ok;
    });
    QTest::mouseClick(page.form->searchButton, Qt::LeftButton);
    EXPECT_TRUE(page.answered());
    setModalBoxPresenter(recording);
    ASSERT_FALSE(m_boxes.isEmpty()) << "the controller reports the empty span";
    ASSERT_EQ(searched.count(), 1);
    EXPECT_FALSE(searched[0][4].toBool());
    EXPECT_EQ(
        searched[0][3].toStringList(),
        (QStringList{QStringLiteral("car-1-1"), QStringLiteral("2026/05/04 20:00:00-21:00:00")}));
    EXPECT_EQ(page.listed(), QStringList{QStringLiteral("car-1-1")});
}

TEST_F(PlaybackFormE2eTest, SearchPathAsksTheDevicesOfTheTickedChannels) {
    CClient* client = loggedIn();
    m_platform->Dms().SetConfig("car-1", 12, 0, gpstrack::trackBlock(22, {500, 10}));
    Page page;
    QSignalSpy drawn(client, &CClient::playbackPath);
    page.tick(QStringLiteral("car-1-2"));
    page.setSpan(QTime(8, 0), QTime(9, 30));
    ASSERT_TRUE(page.form->searchPathButton->isEnabled());
    QTest::mouseClick(page.form->searchPathButton, Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return drawn.count() == 1; }));
    ASSERT_EQ(client->getPathPoints().size(), 2);
    EXPECT_EQ(client->getPathPoints()[0].latitude, 22.5);
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(PlaybackFormE2eTest, DownloadByTimeServerLossAndTheLeftPanel) {
    addRecords(3);
    CClient* client = loggedIn();
    Page page;
    QSignalSpy downloads(page.form, &CPlaybackOption::downloadByTime);
    page.tick(QStringLiteral("car-1-1"));
    page.setSpan(QTime(8, 0), QTime(8, 3));
    EXPECT_FALSE(page.form->downloadByTimeButton->isEnabled()) << "not from the platform";
    QTest::keyClick(page.form->sourceBox, Qt::Key_Down);
    ASSERT_TRUE(page.form->downloadByTimeButton->isEnabled());
    QTest::mouseClick(page.form->downloadByTimeButton, Qt::LeftButton);
    ASSERT_TRUE(page.answered());
    ASSERT_EQ(downloads.count(), 1);
    EXPECT_EQ(downloads[0][1].toDateTime(), at(QTime(8, 0)));
    EXPECT_EQ(downloads[0][3].toInt(), 1);
    // A span without records: the controller says so and nothing is handed on.
    page.setSpan(QTime(20, 0), QTime(21, 0));
    QTest::mouseClick(page.form->downloadByTimeButton, Qt::LeftButton);
    ASSERT_TRUE(page.answered());
    EXPECT_EQ(downloads.count(), 1);
    EXPECT_FALSE(m_boxes.isEmpty());

    // The server lost: the ticks go and the tree is emptied; back: the rows return.
    emit client->cmsServerStatus(0);
    EXPECT_TRUE(page.listed().isEmpty());
    EXPECT_EQ(page.form->deviceTree->model()->rowCount(), 0);
    emit client->cmsServerStatus(1);
    EXPECT_GT(page.form->deviceTree->model()->rowCount(), 0);

    // The left panel keeps its tab widget at its own size.
    CPlaybackLeftPanel panel;
    EXPECT_EQ(panel.addPage(ui("Playback.Search"), new QLabel), 0);
    EXPECT_EQ(panel.addPage(ui("Playback.Search"), new QLabel), 1);
    panel.setCurrentPage(1);
    panel.resize(CPlaybackLeftPanel::kWidth, 480);
    panel.show();
    ASSERT_TRUE(QtWaitUntil([&] { return panel.tabWidget()->size() == panel.size(); }));
    EXPECT_EQ(panel.width(), 300);
    EXPECT_EQ(panel.tabWidget()->currentPage(), 1);
}

// The download list on the page: the delegate's texts as the queue runs, and Delete.
class DownloadListE2eTest : public PlaybackFixture {
protected:
    QString shown(QAbstractItemModel* model, int row) const {
        return downloadlist::progressText(model->index(row, 2).data().toInt());
    }
    static QString ui(const char* key) {
        return CInitLanguage::instance()->getString(QLatin1String(key));
    }
};

TEST_F(DownloadListE2eTest, ProgressTextsAndDeleteInRowOrder) {
    CClient* client = loggedIn();
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* list = new CTableView;
    layout->addWidget(list);
    setUpDownloadList(list, client->downloadModel(), page.font());
    new CDownloadListMenu(list, &page);
    page.resize(400, 400);
    page.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&page));
    QAbstractItemModel* model = list->model();

    // The first download fails at the media server; the others wait their turn.
    m_media.RefuseSetups(1);
    for (int i = 0; i < 7; ++i) {
        QPair<QDateTime, QDateTime> span{at(kT0), at(kT0 + 2)};
        client->downloadRecord(QStringLiteral("car-1-1"), &span, kDeviceSource, 0, nullptr,
                               QString());
    }
    ASSERT_EQ(model->rowCount(), 7);
    EXPECT_EQ(shown(model, 6), ui("Playback.Waiting"));
    // A name wider than its column is elided in the list and shows whole as its tip.
    const QModelIndex name = model->index(0, 1);
    EXPECT_GT(list->fontMetrics().horizontalAdvance(name.data().toString()),
              list->visualRect(name).width());
    EXPECT_EQ(name.data(Qt::ToolTipRole).toString(), name.data().toString());
    ASSERT_TRUE(QtWaitUntil([&] { return shown(model, 1) == ui("Playback.Finished"); }));
    EXPECT_EQ(shown(model, 0), ui("Playback.download failed"));

    // Rows 2, 5 and 3 selected as a person does, then Delete from the menu.
    const auto rowCentre = [&](int row) { return list->visualRect(model->index(row, 1)).center(); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(5));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(3));
    bool chosen = false;
    QTimer::singleShot(0, &page, [&] {
        QtWaitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); });
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && menu->actions().size() == 1 &&
            menu->actions()[0]->text() == ui("Playback.Delete")) {
            chosen = true;
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, rowCentre(3));
    ASSERT_TRUE(chosen);
    QStringList numbers;
    for (int row = 0; row < model->rowCount(); ++row) {
        numbers << model->index(row, 0).data().toString();
    }
    EXPECT_EQ(numbers, (QStringList{"1", "2", "5", "7"}));
    ASSERT_TRUE(QtWaitUntil([&] { return shown(model, 3) == ui("Playback.Finished"); }));
    EXPECT_EQ(shown(model, 2), ui("Playback.Finished"));
}

// The car named with spaces, as fleets name their buses.
class DownloadListSpacedNamesTest : public DownloadListE2eTest {
protected:
    std::string organisationText() const override {
        std::string text = DownloadListE2eTest::organisationText();
        const std::string car = "title=\"bus:7\"";
        return text.replace(text.find(car), car.size(), "title=\"Bus 1002 depot line\"");
    }
};

// Two downloads of one camera, named alike but for their times at the ends of their names: in
// a list too narrow for the names, each is cut in its middle (not at a space it would wrap at)
// and the two read apart.
TEST_F(DownloadListSpacedNamesTest, CutFileNamesOfOneCameraReadApart) {
    CClient* client = loggedIn();
    QWidget page;
    auto* list = new CTableView;
    (new QVBoxLayout(&page))->addWidget(list);
    setUpDownloadList(list, client->downloadModel(), page.font());
    page.resize(400, 300);
    page.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&page));
    for (int start : {0, 2}) {
        QPair<QDateTime, QDateTime> span{at(kT0 + start), at(kT0 + start + 1)};
        client->downloadRecord(QStringLiteral("car-1-1"), &span, kDeviceSource, 0, nullptr,
                               QString());
    }
    QAbstractItemModel* model = list->model();
    ASSERT_EQ(model->rowCount(), 2);
    list->clearSelection();
    EXPECT_TRUE(sendral::test::cutNamesReadApart(list, model->index(0, 1), model->index(1, 1)));
}

// The car named with markup on the server.
class DownloadListNamesTest : public DownloadListE2eTest {
protected:
    std::string organisationText() const override {
        std::string text = DownloadListE2eTest::organisationText();
        const std::string car = "title=\"bus:7\"";
        return text.replace(text.find(car), car.size(),
                            std::string("title=\"") + sendral::test::kImageTagNameXml + "\"");
    }
};

// A download's row names its file, made from a device named with markup: elided by the list, the
// whole name shows as its text in the tip a hover opens.
TEST_F(DownloadListNamesTest, AHoveredRowTipsADeviceNamedWithMarkupAsItsText) {
    CClient* client = loggedIn();
    auto* list = new CTableView;
    QWidget page;
    (new QVBoxLayout(&page))->addWidget(list);
    setUpDownloadList(list, client->downloadModel(), page.font());
    page.resize(400, 300);
    page.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&page));
    QPair<QDateTime, QDateTime> span{at(kT0 + 1), at(kT0 + 3)};
    client->downloadRecord(QStringLiteral("car-1-1"), &span, kDeviceSource, 0, nullptr, QString());
    const QModelIndex name = list->model()->index(0, 1);
    ASSERT_TRUE(name.isValid());
    const QString shown = name.data().toString();
    ASSERT_TRUE(shown.contains(QLatin1String("img src")) && shown.endsWith(QLatin1String(".mpg")))
        << shown.toStdString();
    const QString tip = sendral::test::HoverTip(list->viewport(), list->visualRect(name).center());
    EXPECT_EQ(sendral::test::TipReadsAs(tip), shown);
    QToolTip::hideText();
}

}  // namespace
