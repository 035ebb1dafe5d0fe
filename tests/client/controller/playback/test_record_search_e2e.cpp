// The controller's record search against the real SDK and the simulated CMS: pages of the
// result model, the time-axis loading in passes, and the texts of failed searches.
#include <QSignalSpy>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/controller/playback/Playback.h"
#include "client/controller/playback/RecordSearch.h"
#include "client/foundation/ItemRoles.h"
#include "sdk/protocol/messages/CYQCmsMediaMessages.h"
#include "tests/client/controller/ClientE2eFixture.h"

using cliente2e::ClientE2eTest;

namespace {

constexpr uint32_t kT0 = 1700000000;
constexpr uint32_t kMinute = 60;
constexpr int kDeviceSource = 1;    // device storage: pages of 64
constexpr int kPlatformSource = 0;  // the platform's storage: pages of 500

QDateTime atSecond(uint32_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds);
}

// A record answer of the simulated CMS written out as its entries' bytes.
std::string answerBytes(const std::vector<std::pair<uint32_t, uint32_t>>& spans) {
    std::string body;
    for (const auto& span : spans) {
        std::string entry(kCYQRecordEntrySize, '\0');
        entry[0] = 2;
        std::memcpy(&entry[4], &span.first, 4);
        std::memcpy(&entry[8], &span.second, 4);
        entry.replace(12, 5, "x.dav");
        body += entry;
    }
    return body;
}

class RecordSearchE2eTest : public ClientE2eTest {
protected:
    // The CMS answers a record query with at most a page of device records, as the platform
    // does.
    void configureCms(SimCmsConfig& config) override { config.recordsPerAnswer = 64; }

    // car-1's first camera: `count` one-minute records from kT0 in device storage, 1536 KB each;
    // the first one's file text has four parts.
    void addRecords(int count) {
        for (int i = 0; i < count; ++i) {
            SimCmsRecording r;
            r.cameraId = "car-1$0";
            r.source = 2;
            r.start = kT0 + i * kMinute;
            r.end = r.start + kMinute;
            r.fileName = i == 0 ? "disk#7#Gate A#z" : "disk#7";
            r.sizeKb = 1536;
            m_platform->Cms().AddRecording(r);
        }
    }

    // car-1-1 with 130 records (three pages of them) on the device, logged in: the client, with
    // the channel's tree index in m_car.
    CClient* loggedInWithThreePages() {
        addRecords(130);
        CClient* client = loggedIn();
        m_car = treeIndex(client, QStringLiteral("car-1-1"));
        EXPECT_TRUE(m_car.isValid());
        return client;
    }
    // The end of a search over all of those records.
    static QDateTime threePagesEnd() { return atSecond(kT0 + 200 * kMinute); }
    // The search by file of all of car-1-1's records on the device: 63 once its first page of
    // 64 is listed.
    int searchThreePages(CClient* client) {
        return client->queryRecordByFile({m_car}, atSecond(kT0), threePagesEnd(), kDeviceSource, 0);
    }

    QModelIndex treeIndex(CClient* client, const QString& id) {
        const QModelIndexList found =
            client->getDeviceModel()->match(client->getDeviceModel()->index(0, 0), itemrole::NodeId,
                                            id, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }

    // Column 0's begin of the row.
    static QDateTime rowBegin(QStandardItemModel* model, int row) {
        return model->index(row, 0).data(recordsearch::kBeginRole).toDateTime();
    }

    size_t queries() const { return m_platform->Cms().Log().Count(CYQOP_cuQueryRecord); }

    bool boxShown(const QString& text) {
        return sendral::test::QtWaitUntil([&] {
            for (const ModalBoxRequest& box : m_boxes) {
                if (box.text == text) {
                    return true;
                }
            }
            return false;
        });
    }

    // The texts of the boxes shown, for a failure's message.
    std::string boxTexts() const {
        QStringList texts;
        for (const ModalBoxRequest& box : m_boxes) {
            texts << box.text;
        }
        return texts.join(QStringLiteral(" | ")).toStdString();
    }

    static QString ui(const char* key) {
        return CInitLanguage::instance()->getString(QLatin1String(key));
    }

    QModelIndex m_car;  // car-1-1's tree index (loggedInWithThreePages)
};

TEST_F(RecordSearchE2eTest, ListsPagesForwardAndBackToTheFirst) {
    CClient* client = loggedInWithThreePages();
    QStandardItemModel* model = client->resultModel();

    ASSERT_EQ(searchThreePages(client), 63);
    ASSERT_EQ(model->rowCount(), 64);
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), ui("Playback.NO."));
    EXPECT_EQ(model->index(0, 0).data().toInt(), 1);
    EXPECT_EQ(model->index(63, 0).data().toInt(), 64);
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(model->index(0, 0).data(itemrole::NodeId).toString(), QStringLiteral("car-1-1"));
    EXPECT_EQ(model->index(0, 0).data(recordsearch::kTagRole).toString(), QStringLiteral("Gate A"));
    EXPECT_FALSE(model->index(1, 0).data(recordsearch::kTagRole).isValid());
    EXPECT_EQ(model->index(0, 1).data().toString(),
              atSecond(kT0).toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('-') +
                  atSecond(kT0 + kMinute).toString(QStringLiteral("hh:mm:ss")));
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("1.50"));
    EXPECT_EQ(rowBegin(model, 0), atSecond(kT0));

    EXPECT_EQ(client->queryNextPage(), 64);
    EXPECT_EQ(rowBegin(model, 0), atSecond(kT0 + 64 * kMinute));
    EXPECT_EQ(model->index(0, 0).data().toInt(), 1);
    EXPECT_EQ(client->queryNextPage(), 2);
    EXPECT_EQ(rowBegin(model, 1), atSecond(kT0 + 129 * kMinute));
    const size_t sent = queries();
    EXPECT_EQ(client->queryNextPage(), -1) << "after the last page";
    EXPECT_EQ(queries(), sent);
    EXPECT_EQ(model->rowCount(), 2);

    EXPECT_EQ(client->queryPrevPage(), 64);
    EXPECT_EQ(rowBegin(model, 0), atSecond(kT0 + 64 * kMinute));
    EXPECT_EQ(client->queryPrevPage(), 64);
    EXPECT_EQ(rowBegin(model, 0), atSecond(kT0));
    EXPECT_EQ(client->queryPrevPage(), 0) << "before the first page";
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts();
}

// A page whose query failed leaves the paging where the operator is: Next after a failed Next
// asks for that page again (and Previous then goes to the page before it, not to it again);
// Next after a failed Previous goes back to the page it came from, not past it.
TEST_F(RecordSearchE2eTest, APageThatFailedIsAskedForAgain) {
    CClient* client = loggedInWithThreePages();
    QStandardItemModel* model = client->resultModel();
    const QDateTime second = atSecond(kT0 + 64 * kMinute);

    ASSERT_EQ(searchThreePages(client), 63);
    for (const bool previousFails : {false, true}) {
        SCOPED_TRACE(previousFails ? "a failed Previous from the second page"
                                   : "a failed Next from the first page");
        if (previousFails) {
            // Next from where the first pass ended, before the first page: the second page.
            ASSERT_EQ(client->queryNextPage(), 64);
        }
        m_platform->Cms().RefuseNext(CYQOP_cuQueryRecord, 546);
        EXPECT_LT(previousFails ? client->queryPrevPage() : client->queryNextPage(), 0);
        EXPECT_EQ(model->rowCount(), 0);
        ASSERT_EQ(client->queryNextPage(), 64);
        EXPECT_EQ(rowBegin(model, 0), second);
        ASSERT_EQ(client->queryPrevPage(), 64);
        EXPECT_EQ(rowBegin(model, 0), atSecond(kT0));
        EXPECT_EQ(client->queryPrevPage(), 0) << "before the first page";
    }
}

// A check before a download empties the result table and ends the paging of the search shown
// before: the next page would otherwise list the checked channel from the old search's page.
TEST_F(RecordSearchE2eTest, ACheckEndsThePagingOfTheSearchBefore) {
    CClient* client = loggedInWithThreePages();
    const QModelIndex van = treeIndex(client, QStringLiteral("van-1-1"));
    ASSERT_TRUE(van.isValid());
    ASSERT_EQ(searchThreePages(client), 63);
    ASSERT_EQ(client->queryNextPage(), 64);
    EXPECT_EQ(client->checkRecordByTime(van, atSecond(kT0), threePagesEnd(), kDeviceSource, 0), -1);
    EXPECT_EQ(client->resultModel()->rowCount(), 0);
    const size_t sent = queries();
    EXPECT_EQ(client->queryNextPage(), -1);
    EXPECT_EQ(client->queryPrevPage(), 0);
    EXPECT_EQ(queries(), sent);
    EXPECT_EQ(client->resultModel()->rowCount(), 0);
}

// Every search, and every failure inside one, ends the paging of the search before: Next and
// Previous after a search of another channel that found nothing, failed or loaded a time axis
// list nothing (and ask for nothing), where they would list the first channel's pages under
// the second's name.
TEST_F(RecordSearchE2eTest, ASearchOfAnotherChannelEndsThePagingBefore) {
    CClient* client = loggedInWithThreePages();
    const QModelIndex car = m_car;
    const QModelIndex van = treeIndex(client, QStringLiteral("van-1-1"));
    ASSERT_TRUE(van.isValid());
    const QDateTime end = threePagesEnd();
    struct SecondSearch {
        const char* name;
        std::function<int()> run;  // the search of the van's channel, its result
    };
    const SecondSearch searches[] = {
        {"found nothing",
         [&] { return client->queryRecordByFile({van}, atSecond(kT0), end, kDeviceSource, 0); }},
        {"failed",
         [&] {
             m_platform->Cms().RefuseNext(CYQOP_cuQueryRecord, 546);
             return client->queryRecordByFile({van}, atSecond(kT0), end, kDeviceSource, 0);
         }},
        {"an index that is no index",
         [&] { return client->queryRecordByFile({QModelIndex()}, atSecond(kT0), end, 1, 0); }},
        // The car's page is listed first, then the van's query finds nothing.
        {"the car with a channel that has nothing",
         [&] {
             return client->queryRecordByFile({car, van}, atSecond(kT0), end, kDeviceSource, 0);
         }},
    };
    for (const SecondSearch& second : searches) {
        SCOPED_TRACE(second.name);
        ASSERT_EQ(searchThreePages(client), 63);
        ASSERT_EQ(client->queryNextPage(), 64);
        EXPECT_LT(second.run(), 0);
        EXPECT_EQ(client->resultModel()->rowCount(), 0);
        const size_t sent = queries();
        EXPECT_EQ(client->queryNextPage(), -1);
        EXPECT_EQ(client->resultModel()->rowCount(), 0) << "no rows of car-1-1 under the van";
        EXPECT_EQ(client->queryPrevPage(), 0);
        EXPECT_EQ(client->resultModel()->rowCount(), 0);
        EXPECT_EQ(queries(), sent);
    }
    // A time axis loaded for another channel (a play by time) reads records for the time panel
    // only: the list and its pages stay the car's.
    ASSERT_EQ(searchThreePages(client), 63);
    ASSERT_EQ(client->queryNextPage(), 64);
    EXPECT_LT(
        client->loadRecordTimes(QStringLiteral("van-1-1"), atSecond(kT0), end, kDeviceSource, 0, 0),
        0);
    EXPECT_EQ(client->resultModel()->rowCount(), 64);
    EXPECT_EQ(client->queryNextPage(), 2);
    EXPECT_EQ(client->queryPrevPage(), 64);
}

TEST_F(RecordSearchE2eTest, PagesEndByTheirSizeAndTheSearchEnd) {
    addRecords(64);
    CClient* client = loggedIn();
    // The same records in the platform's storage: 64 of them fill no page there.
    for (int i = 0; i < 64; ++i) {
        m_platform->Cms().AddRecording(
            {"car-1$0", 3, kT0 + i * kMinute, kT0 + (i + 1) * kMinute, "c.dav", 10, ""});
    }
    const QModelIndex car = treeIndex(client, QStringLiteral("car-1-1"));
    ASSERT_EQ(client->queryRecordByFile({car}, atSecond(kT0), atSecond(kT0 + 100 * kMinute),
                                        kPlatformSource, 0),
              63);
    size_t sent = queries();
    EXPECT_EQ(client->queryNextPage(), -1);
    EXPECT_EQ(queries(), sent);
    // A full device page that ends at the search end has no page after it.
    ASSERT_EQ(client->queryRecordByFile({car}, atSecond(kT0), atSecond(kT0 + 64 * kMinute),
                                        kDeviceSource, 0),
              63);
    sent = queries();
    EXPECT_EQ(client->queryNextPage(), -1);
    EXPECT_EQ(queries(), sent);
    // One that ends before it has: the next page is asked for (and is empty here: its code).
    ASSERT_EQ(client->queryRecordByFile({car}, atSecond(kT0), atSecond(kT0 + 65 * kMinute),
                                        kDeviceSource, 0),
              63);
    EXPECT_EQ(client->queryNextPage(), -210);
    EXPECT_EQ(queries(), sent + 2);
    EXPECT_EQ(client->resultModel()->rowCount(), 0);
    EXPECT_EQ(client->queryPrevPage(), 64) << "back to the first page";
}

TEST_F(RecordSearchE2eTest, FailedSearchesShowTheirTexts) {
    addRecords(3);
    CClient* client = loggedIn();
    QStandardItemModel* model = client->resultModel();
    const QModelIndex car = treeIndex(client, QStringLiteral("car-1-1"));
    const QModelIndex van = treeIndex(client, QStringLiteral("van-1-1"));
    ASSERT_TRUE(van.isValid());

    // A server that does not answer in time.
    m_platform->Cms().RefuseNext(CYQOP_cuQueryRecord, 546);
    EXPECT_EQ(
        client->queryRecordByFile({car}, atSecond(kT0), atSecond(kT0 + kMinute), kDeviceSource, 0),
        -1);
    EXPECT_TRUE(boxShown(ui("Query record time out")));
    EXPECT_EQ(m_boxes.last().title, ui("System.Prompt"));

    // The second channel has nothing: its text, and the first channel's rows go again.
    m_boxes.clear();
    EXPECT_EQ(client->queryRecordByFile({car, van}, atSecond(kT0), atSecond(kT0 + 10 * kMinute),
                                        kDeviceSource, 0),
              -1);
    EXPECT_TRUE(boxShown(QStringLiteral("%1:%2 %3")
                             .arg(ui("Channel"), QStringLiteral("van:x"), ui("Tip.No Record"))));
    EXPECT_EQ(model->rowCount(), 0);

    // No channel chosen: nothing listed.
    m_boxes.clear();
    EXPECT_EQ(
        client->queryRecordByFile({}, atSecond(kT0), atSecond(kT0 + kMinute), kDeviceSource, 0),
        -1);
    EXPECT_TRUE(boxShown(ui("Tip.No Record")));

    // An index that is no index.
    m_boxes.clear();
    EXPECT_EQ(
        client->queryRecordByFile({QModelIndex()}, atSecond(kT0), atSecond(kT0 + kMinute), 1, 0),
        -1);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Critical);
    EXPECT_EQ(m_boxes[0].text, ui("Tip.playback model error!"));

    // The check before a download by time.
    m_boxes.clear();
    EXPECT_EQ(
        client->checkRecordByTime(car, atSecond(kT0), atSecond(kT0 + kMinute), kDeviceSource, 0),
        0);
    EXPECT_EQ(
        client->checkRecordByTime(van, atSecond(kT0), atSecond(kT0 + kMinute), kDeviceSource, 0),
        -1);
    EXPECT_TRUE(boxShown(QStringLiteral("%1:%2 %3")
                             .arg(ui("Channel"), QStringLiteral("van:x"), ui("Tip.No Record"))));
}

TEST_F(RecordSearchE2eTest, QueryErrorTexts) {
    CClient* client = loggedIn();
    const struct {
        int code;
        const char* key;
    } rows[] = {{-200, "invalid time"},
                {-201, "invalid source"},
                {-202, "invalid type"},
                {-203, "invalid param"},
                {-204, "no camera"},
                {-205, "no rights"},
                {-206, "Query record time out"},
                {-207, "login device failed"},
                {-208, "Query record failed"},
                {-209, "no mtss to user"},
                {-211, "ss exception"},
                {-1, "unknown failed"},
                {-212, "unknown failed"}};
    for (const auto& row : rows) {
        m_boxes.clear();
        client->showQueryError(row.code, QStringLiteral("n"));
        EXPECT_TRUE(boxShown(ui(row.key))) << row.code;
    }
    // The name goes in unchanged, however long, and is no argument marker.
    const QString name = QStringLiteral("a very long channel name %1 beyond sixteen");
    m_boxes.clear();
    client->showQueryError(-210, name);
    EXPECT_TRUE(
        boxShown(ui("Channel") + QLatin1Char(':') + name + QLatin1Char(' ') + ui("Tip.No Record")));
}

TEST_F(RecordSearchE2eTest, RecordTimesLoadInPasses) {
    addRecords(130);
    CClient* client = loggedIn();
    QSignalSpy times(client, QOverload<QDateTime, QDateTime, int>::of(&CClient::recordTimes));
    const size_t before = queries();
    EXPECT_EQ(client->loadRecordTimes(QStringLiteral("car-1-1"), atSecond(kT0), threePagesEnd(),
                                      kDeviceSource, 0, 3),
              129);
    EXPECT_EQ(queries() - before, 3u) << "passes of 64, 64 and 2";
    ASSERT_EQ(times.count(), 130);
    EXPECT_EQ(times.at(129).at(0).toDateTime(), atSecond(kT0 + 129 * kMinute));
    EXPECT_EQ(times.at(129).at(1).toDateTime(), atSecond(kT0 + 130 * kMinute));
    EXPECT_EQ(times.at(129).at(2).toInt(), 3);

    // A channel without records: one query, its code.
    const size_t again = queries();
    EXPECT_LT(client->loadRecordTimes(QStringLiteral("van-1-1"), atSecond(kT0),
                                      atSecond(kT0 + kMinute), kDeviceSource, 0, 3),
              0);
    EXPECT_EQ(queries() - again, 1u);
}

// The SDK answers a negative code where the third entry of an answer would be (a query it no
// longer holds): the page and the time axis take the two entries read and stop reading at the
// code, asking for no entry after it.
TEST_F(RecordSearchE2eTest, ReadingStopsAtANegativeCode) {
    addRecords(10);
    CClient* client = loggedIn();
    int read = 0;
    int afterCode = 0;
    client->playback()->search()->setNextRecord([&](int handle, P_Client_RecordFileInfo* entry) {
        if (read == 2) {
            // Past the code the reader says "no more", so that a loop that went on stops.
            return ++afterCode == 1 ? P_CLIENT_ERR_GENERAL : 0;
        }
        ++read;
        return P_Client_GetNextRecord(handle, entry);
    });
    const QModelIndex car = treeIndex(client, QStringLiteral("car-1-1"));
    QSignalSpy times(client, QOverload<QDateTime, QDateTime, int>::of(&CClient::recordTimes));
    const struct {
        const char* name;
        std::function<int()> run;
        std::function<int()> shown;
    } loops[] = {
        {"a page",
         [&] {
             return client->queryRecordByFile({car}, atSecond(kT0), atSecond(kT0 + 20 * kMinute),
                                              kDeviceSource, 0);
         },
         [&] { return client->resultModel()->rowCount(); }},
        {"a time axis",
         [&] {
             return client->loadRecordTimes(QStringLiteral("car-1-1"), atSecond(kT0),
                                            atSecond(kT0 + 20 * kMinute), kDeviceSource, 0, 0);
         },
         [&] { return static_cast<int>(times.count()); }},
    };
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.name);
        read = 0;
        afterCode = 0;
        EXPECT_EQ(loop.run(), 1);
        EXPECT_EQ(loop.shown(), 2);
        EXPECT_EQ(afterCode, 1) << "nothing is read after the code";
    }
}

TEST_F(RecordSearchE2eTest, LoadingEndsWhenAPassDoesNotMoveOn) {
    CClient* client = loggedIn();
    // 64 records, every one ending where the request began.
    std::vector<std::pair<uint32_t, uint32_t>> spans(64, {kT0 - kMinute, kT0});
    m_platform->Cms().ScriptAnswer(CYQOP_cuQueryRecord, answerBytes(spans));
    QSignalSpy times(client, QOverload<QDateTime, QDateTime, int>::of(&CClient::recordTimes));
    const size_t before = queries();
    EXPECT_EQ(client->loadRecordTimes(QStringLiteral("car-1-1"), atSecond(kT0),
                                      atSecond(kT0 + kMinute), kDeviceSource, 0, 0),
              63);
    EXPECT_EQ(queries() - before, 1u);
    EXPECT_EQ(times.count(), 64);
}

}  // namespace

namespace {

// The order a platform answers record queries in; each answer is cut at a page (64 records).
// In its storage order every page before the last is full. Sorted by start, the records cut off
// a full page start at or after its last record, but may end before a long record listed ends.
struct RecordOrder {
    const char* name;
    bool storageOrder;
};

// A platform that answers record queries in one of those orders.
class RecordOrderSearchE2eTest : public RecordSearchE2eTest,
                                 public ::testing::WithParamInterface<RecordOrder> {
protected:
    using Span = QPair<QDateTime, QDateTime>;

    void configureCms(SimCmsConfig& config) override {
        config.recordsPerAnswer = 64;
        config.recordsInStorageOrder = GetParam().storageOrder;
    }
    // Stores car-1's first camera's records out of time order: one-minute records, a long one
    // across many of them, two of one start. Their spans.
    QList<Span> storeRecords() {
        constexpr int kShort = 200;
        std::vector<SimCmsRecording> stored;
        for (int i = 0; i < kShort; ++i) {
            const uint32_t start = kT0 + static_cast<uint32_t>((i * 37) % kShort) * kMinute;
            stored.push_back({"car-1$0", 2, start, start + kMinute, "disk#7", 10, ""});
        }
        stored.insert(stored.begin() + 150,
                      {"car-1$0", 2, kT0 + 10 * kMinute, kT0 + 90 * kMinute, "disk#8", 10, ""});
        stored.push_back(
            {"car-1$0", 2, kT0 + 70 * kMinute, kT0 + 70 * kMinute + 30, "disk#9", 1, ""});
        QList<Span> spans;
        for (const SimCmsRecording& r : stored) {
            m_platform->Cms().AddRecording(r);
            spans.append({atSecond(r.start), atSecond(r.end)});
        }
        return spans;
    }
    // The spans of the rows listed.
    static QList<Span> pageSpans(QStandardItemModel* model) {
        QList<Span> spans;
        for (int row = 0; row < model->rowCount(); ++row) {
            spans.append({rowBegin(model, row),
                          model->index(row, 0).data(recordsearch::kEndRole).toDateTime()});
        }
        return spans;
    }
    // Every page of car-1's first camera's records up to `end`, from the first on (at most 10).
    QList<QList<Span>> everyPage(CClient* client, const QDateTime& end) {
        QList<QList<Span>> pages;
        const QModelIndex car = treeIndex(client, QStringLiteral("car-1-1"));
        if (client->queryRecordByFile({car}, atSecond(kT0), end, kDeviceSource, 0) < 0) {
            return pages;
        }
        pages.append(pageSpans(client->resultModel()));
        while (pages.size() < 10 && client->queryNextPage() > 0) {
            pages.append(pageSpans(client->resultModel()));
        }
        return pages;
    }
    static bool byStart(const QList<Span>& spans) {
        return std::is_sorted(spans.begin(), spans.end(),
                              [](const Span& a, const Span& b) { return a.first < b.first; });
    }
    // The spans as sorted texts, to compare sets of records.
    static QStringList texts(const QList<Span>& spans) {
        QStringList out;
        for (const Span& span : spans) {
            out << span.first.toString(Qt::ISODate) + QLatin1Char('/') +
                       span.second.toString(Qt::ISODate);
        }
        out.sort();
        return out;
    }
};

// Every record of a span is listed exactly once over the pages, each page by time, though the
// platform keeps them out of time order (each answer holds a page of them in that order), or
// lists short records under a long one listed on a page on the pages after it.
TEST_P(RecordOrderSearchE2eTest, PagesListEveryRecordOnce) {
    const QList<Span> expected = storeRecords();
    CClient* client = loggedIn();
    const QList<QList<Span>> pages = everyPage(client, atSecond(kT0 + 300 * kMinute));
    ASSERT_FALSE(pages.isEmpty());
    if (!GetParam().storageOrder) {
        ASSERT_EQ(pages.first().size(), 64);
    }
    QList<Span> listed;
    for (int page = 0; page < pages.size(); ++page) {
        if (GetParam().storageOrder) {
            EXPECT_EQ(listed.size(), page * 64) << "the pages before are full";
        }
        EXPECT_TRUE(byStart(pages.at(page))) << "page " << page;
        listed += pages.at(page);
    }
    if (GetParam().storageOrder) {
        EXPECT_EQ(listed.size(), expected.size());
    }
    EXPECT_EQ(texts(listed), texts(expected));

    // Back to the first page: the same records again.
    for (int back = 0; back < 10 && client->queryPrevPage() > 0; ++back) {
    }
    EXPECT_EQ(pageSpans(client->resultModel()), pages.first());
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts();
}

// The time axis of such a platform gets every record's range once.
TEST_P(RecordOrderSearchE2eTest, TimeAxisGetsEveryRecordOnce) {
    const QList<Span> expected = storeRecords();
    CClient* client = loggedIn();
    QList<Span> shown;
    QObject::connect(client, qOverload<QDateTime, QDateTime, int>(&CClient::recordTimes), client,
                     [&](QDateTime begin, QDateTime end, int) {
                         shown.append({begin, end});
                     });
    EXPECT_EQ(client->loadRecordTimes(QStringLiteral("car-1-1"), atSecond(kT0),
                                      atSecond(kT0 + 300 * kMinute), kDeviceSource, 0, 0),
              expected.size() - 1);
    EXPECT_EQ(texts(shown), texts(expected));
}

INSTANTIATE_TEST_SUITE_P(Orders, RecordOrderSearchE2eTest,
                         ::testing::Values(RecordOrder{"StorageOrder", true},
                                           RecordOrder{"StartOrder", false}),
                         [](const ::testing::TestParamInfo<RecordOrder>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
