// The picture-map document through the controller, against the real SDK and the simulated CMS:
// fetched on request and after the server reports changed data, in the embedded build only.
#include <QSignalSpy>
#include <QThread>

#include <string>

#include "client/controller/Client.h"
#include "client/controller/ClientPrivate.h"
#include "client/foundation/EmbeddedBuild.h"
#include "sdk/protocol/messages/CYQOperationList.h"
#include "tests/client/controller/ClientE2eFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

const char kFirstMaps[] =
    "<EMap><Images imgRoot=\"http://127.0.0.1:1/maps/\"><Image id=\"m1\" name=\"Hall\" "
    "image=\"hall.png\"/></Images><Maps><Map id=\"m1\"><Device id=\"car-1\" pos=\"1:2\"/></Map>"
    "</Maps></EMap>";
const char kSecondMaps[] = "<EMap><Images imgRoot=\"\"/><Maps/></EMap>";

// Every document the controller emitted, with the thread it was emitted on.
struct EmittedMaps {
    std::vector<std::string> texts;
    std::vector<QThread*> threads;
};

class ClientEmapE2eTest : public cliente2e::ClientE2eTest {
protected:
    void SetUp() override {
        ClientE2eTest::SetUp();
        setEmbeddedBuild(true);
    }
    void TearDown() override {
        setEmbeddedBuild(false);
        ClientE2eTest::TearDown();
    }
    void configureCms(SimCmsConfig& config) override { config.emap = kFirstMaps; }

    CClient* loggedInRecording() {
        CClient* client = loggedIn();
        QObject::connect(client, &CClient::updateEMap, client, [this](char* text) {
            m_emitted.texts.emplace_back(text);
            m_emitted.threads.push_back(QThread::currentThread());
        });
        return client;
    }
    CClientPrivate* privatePart(CClient* client) const {
        return client->findChild<CClientPrivate*>();
    }
    size_t mapFetches() { return m_platform->Cms().Log().Count(CYQOP_cuGetFile); }

    EmittedMaps m_emitted;
};

TEST_F(ClientEmapE2eTest, ARequestEmitsTheServersDocumentOnTheGuiThread) {
    CClient* client = loggedInRecording();
    EXPECT_EQ(client->requestEmapInfo(), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return m_emitted.texts.size() == 1; }));
    EXPECT_EQ(m_emitted.texts[0], kFirstMaps);
    EXPECT_EQ(m_emitted.threads[0], client->thread());
    // The SDK keeps the document: a direct read emits it again.
    EXPECT_EQ(client->getEmapData(), 1);
    EXPECT_EQ(m_emitted.texts.size(), 2u);
}

TEST_F(ClientEmapE2eTest, ChangedServerDataFetchesTheReplacedDocument) {
    CClient* client = loggedInRecording();
    client->requestEmapInfo();
    ASSERT_TRUE(QtWaitUntil([&] { return m_emitted.texts.size() == 1; }));
    m_platform->Cms().SetEmap(kSecondMaps);
    // A department's data changed: the SDK reports changed server data (message 7).
    ASSERT_EQ(m_platform->Cms().PushFunMessage(23, 1), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return m_emitted.texts.size() == 2; }));
    EXPECT_EQ(m_emitted.texts[1], kSecondMaps);
    EXPECT_EQ(m_emitted.threads[1], client->thread());
}

TEST_F(ClientEmapE2eTest, TheDesktopProgramIgnoresBothMessages) {
    setEmbeddedBuild(false);
    CClient* client = loggedInRecording();
    QSignalSpy results(privatePart(client), &CClientPrivate::getEmapResult);
    // Message 13 arrives and reaches the controller, but nothing is fetched or emitted.
    client->requestEmapInfo();
    ASSERT_TRUE(QtWaitUntil([&] { return results.count() == 1; }));
    EXPECT_TRUE(m_emitted.texts.empty());
    // Message 7 starts no fetch: the only one the server sees next is the one asked here.
    const size_t fetches = mapFetches();
    StatusMessage changed;
    changed.type = P_CLIENT_STATUS_SERVER_DATA;
    privatePart(client)->dispatchStatus(changed);
    setEmbeddedBuild(true);
    client->requestEmapInfo();
    ASSERT_TRUE(QtWaitUntil([&] { return m_emitted.texts.size() == 1; }));
    EXPECT_EQ(results.count(), 2);
    EXPECT_EQ(mapFetches(), fetches + 1);
}

TEST_F(ClientEmapE2eTest, NoDocumentOnTheServerEmitsNothing) {
    m_platform->Cms().SetEmap("");
    CClient* client = loggedInRecording();
    QSignalSpy results(privatePart(client), &CClientPrivate::getEmapResult);
    client->requestEmapInfo();
    ASSERT_TRUE(QtWaitUntil([&] { return results.count() == 1; }));
    EXPECT_TRUE(m_emitted.texts.empty());
    EXPECT_EQ(client->getEmapData(), 0);
}

}  // namespace
