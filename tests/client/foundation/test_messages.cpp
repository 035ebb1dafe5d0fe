// The error messager: codes and their texts on the GUI thread, box types, queued requests.

#include <QCoreApplication>
#include <QThread>

#include <thread>

#include "client/foundation/ErrorMessager.h"
#include "tests/client/foundation/FoundationFixture.h"

namespace {

class ErrorMessagerTest : public FoundationFixture {
protected:
    void SetUp() override {
        FoundationFixture::SetUp();
        writeLanguage(QStringLiteral("English.lang"), "English",
                      "System.Prompt=Notice\n"
                      "Error.Invalid argument=Bad argument\n"
                      "Tip.Title=Translated title\n"
                      "Tip.Body=Translated body\n");
        writeRes(QStringLiteral("errors.ini"),
                 "-52=Error.Invalid argument\n"
                 "-60=\"Disk full, try again\"\n"
                 "-61=unquoted, comma\n"
                 "-62=\n");
        writeRes(QStringLiteral("skin/Rovana/skin.xml"), "<Skin><Color/></Skin>");
        initLanguage();
        ASSERT_TRUE(m_boxes.isEmpty());
        // Boxes record the thread they open on.
        setModalBoxPresenter([this](const ModalBoxRequest& r) {
            m_boxes.append(r);
            m_boxThreads.append(QThread::currentThread());
            return ModalBoxButton::Ok;
        });
        m_messager = CErrorMessager::instance();
    }
    void TearDown() override {
        CErrorMessager::release();
        FoundationFixture::TearDown();
    }
    // Runs the work on a thread of its own and waits for it; its queued signals are then
    // delivered by one pass of the event loop.
    static void onOtherThread(const std::function<void()>& work) {
        std::thread thread(work);
        thread.join();
    }
    static void deliverQueued() { QCoreApplication::sendPostedEvents(); }

    CErrorMessager* m_messager = nullptr;
    QVector<QThread*> m_boxThreads;
};

}  // namespace

TEST_F(ErrorMessagerTest, ErrorCodeFromAnotherThreadOpensOnTheGuiThreadWithItsText) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {-52, "Bad argument"},          // errors.ini value is a UI text key
        {-60, "Disk full, try again"},  // a quoted plain text
        {-61, "-61"},                   // an unquoted comma reads as no text
        {-62, "-62"},                   // empty value
        {-9999, "-9999"},               // no entry: the bare number
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        m_boxThreads.clear();
        onOtherThread([&] { emit m_messager->sig_showError(c.code); });
        EXPECT_TRUE(m_boxes.isEmpty());  // nothing opens on the emitting thread
        deliverQueued();
        ASSERT_EQ(m_boxes.size(), 1) << c.code;
        EXPECT_EQ(m_boxThreads[0], QCoreApplication::instance()->thread());
        EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Critical);
        EXPECT_EQ(m_boxes[0].title, QStringLiteral("Notice"));
        EXPECT_EQ(m_boxes[0].text, QString::fromUtf8(c.text)) << c.code;
    }
}

TEST_F(ErrorMessagerTest, MessageBoxTypesAndLookups) {
    const struct {
        int type;
        ModalBoxKind kind;
    } cases[] = {
        {0, ModalBoxKind::Information}, {1, ModalBoxKind::Warning},
        {2, ModalBoxKind::Critical},    {3, ModalBoxKind::Question},
        {4, ModalBoxKind::Information}, {-1, ModalBoxKind::Information},
    };
    for (const auto& c : cases) {
        m_boxes.clear();
        m_messager->showMessageBox(QStringLiteral("Tip.Title"), QStringLiteral("plain text"),
                                   c.type);
        ASSERT_EQ(m_boxes.size(), 1) << c.type;  // on the GUI thread it opens at once
        EXPECT_EQ(m_boxes[0].kind, c.kind) << c.type;
        EXPECT_EQ(m_boxes[0].title, QStringLiteral("Translated title"));
        EXPECT_EQ(m_boxes[0].text, QStringLiteral("plain text"));
    }
    m_boxes.clear();
    onOtherThread([&] {
        m_messager->showMessageBox(QStringLiteral("System.Prompt"), QStringLiteral("Tip.Body"), 1);
        emit m_messager->sig_showMessageBox(QStringLiteral("two"), QStringLiteral("arguments"));
    });
    EXPECT_TRUE(m_boxes.isEmpty());
    deliverQueued();
    ASSERT_EQ(m_boxes.size(), 2);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Warning);
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("Notice"));
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Translated body"));
    EXPECT_EQ(m_boxes[1].kind, ModalBoxKind::Information);
    EXPECT_EQ(m_boxes[1].text, QStringLiteral("arguments"));
}

TEST_F(ErrorMessagerTest, RequestStillQueuedAtReleaseIsDropped) {
    onOtherThread([&] { emit m_messager->sig_showError(-52); });
    CErrorMessager::release();
    m_messager = nullptr;
    deliverQueued();
    EXPECT_TRUE(m_boxes.isEmpty());
}
