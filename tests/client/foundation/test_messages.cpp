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
        ASSERT_TRUE(boxes_.isEmpty());
        // Boxes record the thread they open on.
        setModalBoxPresenter([this](const ModalBoxRequest& r) {
            boxes_.append(r);
            boxThreads_.append(QThread::currentThread());
            return ModalBoxButton::Ok;
        });
        messager_ = CErrorMessager::instance();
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

    CErrorMessager* messager_ = nullptr;
    QVector<QThread*> boxThreads_;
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
        boxes_.clear();
        boxThreads_.clear();
        onOtherThread([&] { emit messager_->sig_showError(c.code); });
        EXPECT_TRUE(boxes_.isEmpty());  // nothing opens on the emitting thread
        deliverQueued();
        ASSERT_EQ(boxes_.size(), 1) << c.code;
        EXPECT_EQ(boxThreads_[0], QCoreApplication::instance()->thread());
        EXPECT_EQ(boxes_[0].kind, ModalBoxKind::Critical);
        EXPECT_EQ(boxes_[0].title, QStringLiteral("Notice"));
        EXPECT_EQ(boxes_[0].text, QString::fromUtf8(c.text)) << c.code;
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
        boxes_.clear();
        messager_->showMessageBox(QStringLiteral("Tip.Title"), QStringLiteral("plain text"),
                                  c.type);
        ASSERT_EQ(boxes_.size(), 1) << c.type;  // on the GUI thread it opens at once
        EXPECT_EQ(boxes_[0].kind, c.kind) << c.type;
        EXPECT_EQ(boxes_[0].title, QStringLiteral("Translated title"));
        EXPECT_EQ(boxes_[0].text, QStringLiteral("plain text"));
    }
    boxes_.clear();
    onOtherThread([&] {
        messager_->showMessageBox(QStringLiteral("System.Prompt"), QStringLiteral("Tip.Body"), 1);
        emit messager_->sig_showMessageBox(QStringLiteral("two"), QStringLiteral("arguments"));
    });
    EXPECT_TRUE(boxes_.isEmpty());
    deliverQueued();
    ASSERT_EQ(boxes_.size(), 2);
    EXPECT_EQ(boxes_[0].kind, ModalBoxKind::Warning);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("Notice"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("Translated body"));
    EXPECT_EQ(boxes_[1].kind, ModalBoxKind::Information);
    EXPECT_EQ(boxes_[1].text, QStringLiteral("arguments"));
}

TEST_F(ErrorMessagerTest, RequestStillQueuedAtReleaseIsDropped) {
    onOtherThread([&] { emit messager_->sig_showError(-52); });
    CErrorMessager::release();
    messager_ = nullptr;
    deliverQueued();
    EXPECT_TRUE(boxes_.isEmpty());
}
