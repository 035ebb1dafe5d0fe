// A server document this client cannot read, for every document by the one conversation: a
// page's read says so once; a save sends nothing and asks once whether to replace it; answered
// "Replace", the server's text is kept in a file of the per-user folder that the box names and
// the document is stored whole, to be read whole from then on.
#include <QDir>
#include <QFile>

#include <functional>
#include <string>
#include <vector>

#include "client/controller/Client.h"
#include "client/controller/ClientCodes.h"
#include "client/controller/documents/ClientDocuments.h"
#include "client/controller/windows/PlayWndManager.h"
#include "client/services/tour/DecoderPreProgram.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/support/FileSizeLimit.h"

namespace {

class DocumentTalkTest : public cliente2e::ClientE2eTest {
protected:
    void TearDown() override {
        CClient::release();
        CPlayWndManager::release();
        ClientE2eTest::TearDown();
    }
    QString ui(const char* key) const {
        return CInitLanguage::instance()->getString(QLatin1String(key));
    }
    QStringList boxTexts() {
        QStringList texts;
        for (const ModalBoxRequest& box : m_boxes) {
            texts << box.text;
        }
        m_boxes.clear();
        return texts;
    }
};

struct UnreadableRow {
    const char* name;   // the document's name in the boxes
    int type;           // its block
    const char* block;  // the CMS's name of the block; null: the user data (block 1)
    const char* text;   // what the CMS holds
    QString form;       // the box's words for what cannot be read
    std::function<void(CClient*)> read;  // a page's read of the block
    std::function<int(CClient*)> save;   // an edit and its save: 1 when saved
    const char* stored;                  // a piece of the text a replace stores
};

TEST_F(DocumentTalkTest, ADocumentThisClientCannotReadIsToldOnceAndReplacedOnlyOnItsWord) {
    const QString notXml = ui("Tip.Document form not XML");
    const QString root = ui("Tip.Document form root");
    const auto followed = [](int type) {
        return [type](CClient* c) {
            c->documents()->followSave(nullptr, type);
            return c->documents()->lastSave(type).outcome == DocumentSave::Saved ? 1 : 0;
        };
    };
    const auto alarmRead = [](CClient* c) { c->documents()->reloadAlarmConfig(); };
    const std::vector<UnreadableRow> rows = {
        {"global.xml", 3, "1-global.xml", "<AlarmGlobal sound=\"1\"/>",
         ui("Tip.Document form part").arg(-202), alarmRead,
         [](CClient* c) {
             c->documents()->alarmGlobal()->SetVideoStay(45);
             return c->saveAlarmConfig(3, false);
         },
         "<VideoStay value=\"45\" />"},
        {"enable.xml", 4, "1-enable.xml", "<Enable><Device id=\"car-1\" /></Enable>", root,
         alarmRead,
         [](CClient* c) {
             c->documents()->alarmEnable()->AddDevice("van-1");
             return c->saveAlarmConfig(4, false);
         },
         "id=\"van-1\""},
        {"link.xml", 5, "1-link.xml", "link: none", notXml, alarmRead,
         [](CClient* c) {
             c->documents()->alarmLink()->AddDevice("van-1")->AddType(2)->notice = 1;
             return c->saveAlarmConfig(5, false);
         },
         "id=\"van-1\""},
        {"MonitorScheme", kMonitorSchemeBlock, nullptr, "<Scheme version=\"9\" />", root,
         [](CClient* c) { c->reloadMonitorScheme(); },
         [followed](CClient* c) {
             c->saveMonitorScheme();
             return followed(kMonitorSchemeBlock)(c);
         },
         "<MonitorScheme"},
        {"nvrscreenLayout.xml", kScreenLayoutBlock, "1-nvrscreenLayout.xml", "<PPRPROGRAM><PRO",
         notXml, [](CClient* c) { c->loadNvrScreenLayout(); },
         [followed](CClient* c) {
             c->documents()->preProgramManager()->createProgram(QStringLiteral("new"));
             c->saveNvrScreenLayout(1);
             return followed(kScreenLayoutBlock)(c);
         },
         "name=\"new\""},
    };
    CSimCms& cms = m_platform->Cms();
    const auto stored = [&](const UnreadableRow& row) {
        return row.block ? cms.DataBlock(row.block) : cms.UserData();
    };
    for (const UnreadableRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QLatin1String(row.name);
        row.block ? cms.SetDataBlock(row.block, row.text) : cms.SetUserData(row.text);
        const QString told = ui("Tip.Document unreadable").arg(name, row.form);
        const QString asked = ui("Tip.Document replace").arg(name, m_appDir);

        // Declined: told once at the read, asked once at the save; nothing reaches the server.
        CClient* client = loggedIn();
        m_boxes.clear();
        row.read(client);
        row.read(client);
        EXPECT_EQ(boxTexts(), QStringList{told});
        m_answer = ModalBoxButton::No;
        EXPECT_NE(row.save(client), 1);
        EXPECT_NE(row.save(client), 1);
        EXPECT_EQ(boxTexts(), QStringList{asked});
        EXPECT_EQ(stored(row), row.text);
        CClient::release();

        // Replaced: the server's text kept in the file the box names, the document stored whole.
        client = loggedIn();
        m_boxes.clear();
        row.read(client);
        m_answer = ModalBoxButton::Yes;
        row.save(client);
        ASSERT_TRUE(sendral::test::QtWaitUntil(
            [&] { return !client->documents()->replacePending(row.type); }));
        const QStringList kept = QDir(m_appDir).entryList({name + QStringLiteral(".*.replaced")});
        ASSERT_EQ(kept.size(), 1);
        const QString path = QDir(m_appDir).filePath(kept.first());
        EXPECT_EQ(boxTexts(),
                  (QStringList{told, asked, ui("Tip.Document replaced").arg(name, path)}));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(row.text));
        EXPECT_NE(stored(row).find(row.stored), std::string::npos) << stored(row);
        row.read(client);
        EXPECT_EQ(client->documents()->documentBase(row.type).readCode, 0) << "read whole now";
        EXPECT_EQ(row.save(client), 1);
        EXPECT_TRUE(boxTexts().isEmpty());
        CClient::release();
    }
}

// What was told and answered belongs to the session: after a new login the document that still
// cannot be read is told again at its read, and its replace asked again at its save.
TEST_F(DocumentTalkTest, ANewLoginTellsAndAsksAgain) {
    m_platform->Cms().SetDataBlock("1-global.xml", "<AlarmGlobal sound=\"1\"/>");
    const QString told =
        ui("Tip.Document unreadable")
            .arg(QStringLiteral("global.xml"), ui("Tip.Document form part").arg(-202));
    const QString asked = ui("Tip.Document replace").arg(QStringLiteral("global.xml"), m_appDir);
    CClient* client = loggedIn();
    m_answer = ModalBoxButton::No;
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        if (session > 0) {
            ASSERT_EQ(client->login(QStringLiteral("127.0.0.1"),
                                    QString::number(m_platform->Cms().Port()),
                                    QStringLiteral("admin"), QStringLiteral("admin")),
                      0);
        }
        m_boxes.clear();
        client->documents()->reloadAlarmConfig();
        client->documents()->alarmGlobal()->SetVideoStay(45);
        EXPECT_EQ(client->saveAlarmConfig(3, false), 0);
        EXPECT_EQ(boxTexts(), (QStringList{told, asked}));
    }
}

// A replace whose server text cannot be kept in its file (a full disk) sends nothing and says
// which file could not be written; the server keeps its text. Not carried out, the replace is
// asked again at the next save, and made then.
TEST_F(DocumentTalkTest, AReplaceWhoseOldTextCannotBeKeptSendsNothingSaysSoAndIsAskedAgain) {
    const char kUnreadable[] = "<Enable><Device id=\"car-1\" /></Enable>";
    m_platform->Cms().SetDataBlock("1-enable.xml", kUnreadable);
    CClient* client = loggedIn();
    client->documents()->reloadAlarmConfig();
    client->documents()->alarmEnable()->AddDevice("van-1");
    m_answer = ModalBoxButton::Yes;
    m_boxes.clear();
    {
        sendral::test::FileSizeLimit full(4);
        ASSERT_TRUE(full.Valid());
        EXPECT_EQ(client->saveAlarmConfig(4, false), 0);
        ASSERT_TRUE(
            sendral::test::QtWaitUntil([&] { return !client->documents()->replacePending(4); }));
    }
    const serverdocument::Save last = client->documents()->lastSave(4);
    EXPECT_EQ(last.outcome, DocumentSave::NotKept);
    EXPECT_TRUE(last.keptIn.startsWith(QDir(m_appDir).filePath(QStringLiteral("enable.xml."))));
    EXPECT_FALSE(QFile::exists(last.keptIn));
    EXPECT_EQ(boxTexts(),
              (QStringList{ui("Tip.Document replace").arg(QStringLiteral("enable.xml"), m_appDir),
                           ui("Tip.Document not kept")
                               .arg(QStringLiteral("enable.xml"), last.keptIn, last.keptError)}));
    EXPECT_FALSE(last.keptError.isEmpty());
    EXPECT_EQ(m_platform->Cms().DataBlock("1-enable.xml"), kUnreadable);

    // Room again: the next save asks again, and the replace is made.
    EXPECT_EQ(client->saveAlarmConfig(4, false), 0);
    ASSERT_TRUE(
        sendral::test::QtWaitUntil([&] { return !client->documents()->replacePending(4); }));
    const serverdocument::Save again = client->documents()->lastSave(4);
    EXPECT_EQ(again.outcome, DocumentSave::Saved);
    EXPECT_EQ(
        boxTexts(),
        (QStringList{ui("Tip.Document replace").arg(QStringLiteral("enable.xml"), m_appDir),
                     ui("Tip.Document replaced").arg(QStringLiteral("enable.xml"), again.keptIn)}));
    EXPECT_NE(m_platform->Cms().DataBlock("1-enable.xml").find("id=\"van-1\""), std::string::npos);
}

// "Replace" answered while a read of the same call kind runs (another page reading the
// documents as the question is up): the replace starts once that read has ended.
TEST_F(DocumentTalkTest, AReplaceAnsweredWhileAReadOfItsKindRunsStartsWhenTheReadEnds) {
    const char kUnreadable[] = "<Enable><Device id=\"car-1\" /></Enable>";
    m_platform->Cms().SetDataBlock("1-enable.xml", kUnreadable);
    CClient* client = loggedIn();
    client->documents()->reloadAlarmConfig();
    client->documents()->alarmEnable()->AddDevice("van-1");
    const QString asked = ui("Tip.Document replace").arg(QStringLiteral("enable.xml"), m_appDir);
    bool readStarted = false;
    setModalBoxPresenter([&](const ModalBoxRequest& box) {
        m_boxes.append(box);
        if (box.text == asked) {
            readStarted = client->documents()->startAlarmReload();
            return ModalBoxButton::Yes;
        }
        return ModalBoxButton::Ok;
    });
    EXPECT_EQ(client->saveAlarmConfig(4, false), 0);
    ASSERT_TRUE(readStarted);
    ASSERT_TRUE(
        sendral::test::QtWaitUntil([&] { return !client->documents()->replacePending(4); }));
    EXPECT_EQ(client->documents()->lastSave(4).outcome, DocumentSave::Saved);
    // The read in between took the server's text again: what is stored is the page's print.
    EXPECT_NE(m_platform->Cms().DataBlock("1-enable.xml"), kUnreadable);
    EXPECT_TRUE(QFile::exists(client->documents()->lastSave(4).keptIn));
}

}  // namespace
