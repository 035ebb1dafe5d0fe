// Frames, tab widget, input dialog, icon lookup and the function thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <type_traits>

#include "client/widgets/FloatingFrame.h"
#include "client/widgets/InputDialog.h"
#include "client/widgets/MyTabWidget.h"
#include "client/widgets/MyThread.h"
#include "client/widgets/ResourceIcon.h"
#include "tests/support/WaitUntil.h"

namespace {

// The event lives on the stack because sendEvent delivers it synchronously and takes no ownership.
// The widget has reacted by the time the call returns, so a test can check the size on its next
// line without moving the real cursor.
void sendEnter(QWidget* w) {
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(w, &enter);
}

void sendLeave(QWidget* w) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w, &leave);
}

// Side 1 collapses the width and side 3 the height, each down to one pixel, while the other
// dimension stays as it was. Expanding restores the collapsed dimension from the size given to the
// constructor: side 1 goes from 1 x 400 back to 200 x 400, although the frame was 400 wide before
// the Leave event.
TEST(FloatingFrame, CollapsesWhileTheMouseIsAway) {
    const struct {
        int side;
        QSize expanded;
        QSize collapsed;
    } cases[] = {
        {1, QSize(200, 400), QSize(1, 400)},
        {3, QSize(400, 400), QSize(400, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        QWidget window;
        auto* frame = new CFloatingFrame(&window, c.side, QSize(200, 400));
        frame->resize(400, 400);
        window.show();
        frame->setFloating(true);
        // Sized again after setFloating, so that the Leave step starts from 400 x 400 whatever
        // that call did to the size.
        frame->resize(400, 400);
        sendLeave(frame);
        EXPECT_EQ(frame->size(), c.collapsed);
        sendEnter(frame);
        EXPECT_EQ(frame->size(), c.expanded);
    }
}

// setFloating is never called here, so Leave and Enter must both leave the 300 x 300 size alone.
TEST(FloatingFrame, NotFloatingKeepsItsSizeAndKeysAreReported) {
    QWidget window;
    auto* frame = new CFloatingFrame(&window, 1, QSize(200, 400));
    frame->resize(300, 300);
    window.show();
    sendLeave(frame);
    sendEnter(frame);
    EXPECT_EQ(frame->size(), QSize(300, 300));
    QSignalSpy keys(frame, &CFloatingFrame::sig_KeyPressEvent);
    QTest::keyClick(frame, Qt::Key_F5);
    ASSERT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.at(0).at(0).toInt(), int(Qt::Key_F5));
}

// The index returned by addPage is also the button's id in the group, which is how the test pairs
// titles, buttons and pages.
TEST(MyTabWidget, HeaderButtonsSwitchPages) {
    CMyTabWidget tabs;
    QWidget* pages[3];
    const char* titles[] = {"Search", "Download", "Log"};
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget;
        EXPECT_EQ(tabs.addPage(pages[i], titles[i]), i);
    }
    tabs.show();
    auto* stack = tabs.findChild<QStackedWidget*>();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tabs.buttonGroup()->button(i)->text(), titles[i]);

    QTest::mouseClick(tabs.buttonGroup()->button(2), Qt::LeftButton);
    EXPECT_EQ(stack->currentWidget(), pages[2]);
    EXPECT_TRUE(tabs.buttonGroup()->button(2)->isChecked());

    tabs.setCurrentPage(1);
    EXPECT_EQ(stack->currentWidget(), pages[1]);
    EXPECT_TRUE(tabs.buttonGroup()->button(1)->isChecked());
    // With pages 0 to 2, index 5 is out of range and must change neither the shown page nor the
    // checked button.
    tabs.setCurrentPage(5);
    EXPECT_EQ(stack->currentWidget(), pages[1]);
    EXPECT_TRUE(tabs.buttonGroup()->button(1)->isChecked());
}

// Runs `step` once the application's modal dialog of type T is up.
template <class T>
void whenModal(std::function<void(T*)> step) {
    // The zero timer fires from the next event loop to run, which is the modal dialog's own. So
    // whenModal has to be called before the call that opens the dialog and blocks. The step is
    // captured by copy because whenModal returns before the timer fires.
    QTimer::singleShot(0, [step] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        step(dialog);
    });
}

TEST(InputDialog, RefusesFileNameCharactersAndEmptyNames) {
    QString warning;
    bool stayedOpen = false;
    whenModal<CInputDialog>([&](CInputDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("leText");
        // Clearing drops the initial "old", so the first OK meets an empty name and the text typed
        // later stands alone.
        edit->clear();
        // Queued before the click on OK, since that click does not return until the message box is
        // closed.
        whenModal<QMessageBox>([&](QMessageBox* box) {
            warning = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        stayedOpen = dialog->isVisible();
        QTest::keyClicks(edit, "pl\"an*/A:<>?\\|1");
        QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    bool accepted = false;
    const QString text =
        CInputDialog::getText(nullptr, "Scheme", "Name:", QLineEdit::Normal, "old", &accepted);
    EXPECT_EQ(warning, "The name cannot be empty.");
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(text, "planA1");
}

// The typed "x" lands after the initial "tour", so cancelling still hands back "tourx"; only the
// flag tells the caller that it was not accepted.
TEST(InputDialog, CancelReturnsTheTypedTextUnaccepted) {
    QString title, prompt;
    whenModal<CInputDialog>([&](CInputDialog* dialog) {
        title = dialog->windowTitle();
        prompt = dialog->findChild<QLabel*>("lbPrompt")->text();
        QTest::keyClicks(dialog->findChild<QLineEdit*>("leText"), "x");
        QTest::mouseClick(dialog->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    // Starts as true so that the false checked below must have been written by getText.
    bool accepted = true;
    const QString text =
        CInputDialog::getText(nullptr, "Scheme", "Name:", QLineEdit::Normal, "tour", &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(text, "tourx");
    EXPECT_EQ(title, "Scheme");
    EXPECT_EQ(prompt, "Name:");
}

// The parent closing while the dialog runs takes the dialog with it: the answer is "not
// accepted" and nothing is freed twice.
TEST(InputDialog, ParentDeletedWhileItRunsEndsItUnaccepted) {
    auto* parent = new QWidget;
    whenModal<CInputDialog>([&](CInputDialog* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("leText"), "x");
        delete parent;
    });
    bool accepted = true;
    const QString text =
        CInputDialog::getText(parent, "Scheme", "Name:", QLineEdit::Normal, "tour", &accepted);
    EXPECT_FALSE(accepted);
    // Unlike Cancel, which returns the typed text, this path yields an empty string.
    EXPECT_TRUE(text.isEmpty());
}

// The mask removes the alpha byte, so colours compare as plain 0xRRGGBB values.
QRgb centrePixel(const QIcon& icon) {
    const QImage image = icon.pixmap(4, 4).toImage();
    return image.pixel(2, 2) & 0xffffff;
}

TEST(ResourceIcon, PrefersTheMainFolderThenTheWinFolder) {
    EXPECT_EQ(centrePixel(resourceIcon("onlywin.png")), 0x0000ffu);
    const QIcon both = resourceIcon("cleartext.png");
    ASSERT_FALSE(both.isNull());
    EXPECT_NE(centrePixel(both), 0xff0000u);
    EXPECT_TRUE(resourceIcon("nowhere.png").isNull());
}

// Handshake between the test and the thread function: the function releases entered once it runs,
// then waits for destroying, and sets returned as its last act.
struct Gate {
    QSemaphore entered;
    QSemaphore destroying;
    std::atomic<bool> returned{false};
};

int blockUntilDestroyed(void* param) {
    auto* gate = static_cast<Gate*>(param);
    gate->entered.release();
    gate->destroying.acquire();
    // Still busy for a moment after the owner started destroying the thread object.
    for (int i = 0; i < 20000; ++i) QThread::yieldCurrentThread();
    // Set only after the yields, so a destructor that failed to wait would most likely be caught
    // with this still false.
    gate->returned = true;
    return 0;
}

struct Loop {
    QSemaphore entered;
    std::atomic<bool> returned{false};
};

int loopUntilStopRequested(void* param) {
    auto* loop = static_cast<Loop*>(param);
    // Released before the loop, so the test asks for the stop only once the function is really
    // running.
    loop->entered.release();
    while (!CMyThread::stopRequested()) QThread::yieldCurrentThread();
    loop->returned = true;
    return 0;
}

TEST(MyThread, LoopingFunctionStopsWhenAskedAndOnDestruction) {
    // Declared before the thread and therefore destroyed after it, as the function writes to it
    // through a raw pointer.
    Loop loop;
    CMyThread thread;
    thread.setFunction(&loopUntilStopRequested, &loop);
    thread.start();
    loop.entered.acquire();
    EXPECT_FALSE(loop.returned);
    thread.requestStop();
    EXPECT_TRUE(thread.wait());
    EXPECT_TRUE(loop.returned);

    // Destroying the object while the function loops: the destructor stops it.
    Loop again;
    auto* looping = new CMyThread;
    looping->setFunction(&loopUntilStopRequested, &again);
    looping->start();
    again.entered.acquire();
    // No requestStop comes first: the destructor has to make the request itself and then wait, or
    // the function would loop for ever.
    delete looping;
    EXPECT_TRUE(again.returned);
}

// The object is deleted while its function still runs: the deletion waits for it. (The class
// takes no subclass: a subclass's own destructor would run before that wait.)
TEST(MyThread, RunsItsFunctionAndWaitsForItBeforeDestruction) {
    static_assert(std::is_final_v<CMyThread>);
    Gate gate;
    auto* thread = new CMyThread;
    thread->setFunction(&blockUntilDestroyed, &gate);
    thread->start();
    ASSERT_TRUE(gate.entered.tryAcquire(1, sendral::test::WaitLimitMs()));
    EXPECT_TRUE(thread->isRunning());
    // Must come before the delete, which blocks this thread until the function returns; nobody
    // else would release the semaphore.
    gate.destroying.release();
    delete thread;
    EXPECT_TRUE(gate.returned);
}

}  // namespace
