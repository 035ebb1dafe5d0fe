// The main window through the server session's ends, against the simulated platform through the
// real SDK: a lost link shown until the re-login succeeds, with the layout of the loss kept over
// refused re-logins and a quit during the outage.
#include <QButtonGroup>
#include <QEventLoop>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include "client/controller/ClientPrivate.h"
#include "client/controller/playback/DownloadQueue.h"
#include "client/controller/playback/Playback.h"
#include "client/foundation/Trace.h"
#include "client/live/MonitorPanel.h"
#include "client/shell/MainTitleBar.h"
#include "client/shell/MainWindow.h"
#include "client/wall/VideoWnd.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

class MainWindowSessionTest : public LiveFixture {
protected:
    void TearDown() override {
        m_window.reset();
        LiveFixture::TearDown();
    }

    CMainWindow* openWindow() {
        m_client = loggedIn();
        m_window = std::make_unique<CMainWindow>();
        m_window->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_window.get()));
        return m_window.get();
    }
    CVideoWnd* wall() const { return m_window->monitorPanel()->displayBox()->wall(); }
    HWND window(int index) const { return static_cast<HWND>(wall()->GetWndHandle(index)); }
    bool playing(int index, const QString& channel) const {
        const CPlayWndInfo* r = CPlayWndManager::instance()->liveWindows().value(window(index));
        return r && r->playHandle && r->channelId == channel;
    }

    CClient* m_client = nullptr;
    std::unique_ptr<CMainWindow> m_window;
};

// The platform drops the link and refuses the re-login twice before taking it: the top bar and
// the title say so from the loss to the return, the layout file keeps the channels the loss
// closed (neither the refusals nor a quit meanwhile write the emptied wall), and the return
// reopens them.
TEST_F(MainWindowSessionTest, ALostLinkIsShownUntilItIsBackAndItsLayoutIsKept) {
    CMainWindow* w = openWindow();
    m_client->onOpenVideo(window(0), QStringLiteral("car-1-1"), 1, 1, QString());
    m_client->onOpenVideo(window(2), QStringLiteral("van-1-1"), 1, 1, QString());
    ASSERT_TRUE(QtWaitUntil([&] {
        return playing(0, QStringLiteral("car-1-1")) && playing(2, QStringLiteral("van-1-1"));
    }));
    EXPECT_FALSE(w->linkStateLabel()->isVisible());

    // What the operator sees after each status the controller passes on.
    QStringList shown;
    QObject::connect(m_client, &CClient::cmsServerStatus, w, [&](int) {
        shown << (w->linkStateLabel()->isVisible() ? w->linkStateLabel()->text()
                                                   : QStringLiteral("<hidden>"));
    });
    const size_t logins = m_platform->Cms().LoginSessions().size();
    m_platform->Cms().RefuseNext(CYQOP_cuLogin, kSimLoginRefused, -1);
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return shown.size() >= 4; }));
    EXPECT_EQ(shown.mid(0, 4), (QStringList{ui("Tip.CMS disconnected"), ui("Tip.ReLogin refused"),
                                            ui("Tip.ReLogin refused"), ui("Tip.ReLogin refused")}));
    // The notices say each change once: the retries refused after the first add none.
    EXPECT_EQ(m_notices.count(ui("Tip.ReLogin refused")), 1) << m_notices.join('|').toStdString();
    EXPECT_EQ(m_notices.count(ui("Tip.CMS disconnected")), 1);
    EXPECT_EQ(w->windowTitle(),
              QStringLiteral("%1 - %2").arg(ui("Top.Client"), ui("Tip.ReLogin refused")));
    EXPECT_TRUE(m_notices.contains(ui("Tip.CMS disconnected")));
    EXPECT_TRUE(m_notices.contains(ui("Tip.ReLogin refused")));
    EXPECT_TRUE(w->linkStateLabel()->isVisible());
    EXPECT_FALSE(playing(0, QStringLiteral("car-1-1")));

    const auto layoutHolds = [this] {
        const QByteArray text = readApp(QStringLiteral("preview.xml"));
        return text.contains("ChannelID=\"car-1-1\"") && text.contains("ChannelID=\"van-1-1\"");
    };
    EXPECT_TRUE(layoutHolds()) << readApp(QStringLiteral("preview.xml")).data();
    w->SavePreview();  // what a quit during the outage does
    EXPECT_TRUE(layoutHolds()) << readApp(QStringLiteral("preview.xml")).data();

    m_platform->Cms().RefuseNext(CYQOP_cuLogin, 0, 1);  // the next login is taken
    ASSERT_TRUE(QtWaitUntil([&] { return shown.endsWith(QStringLiteral("<hidden>")); }));
    EXPECT_GT(m_platform->Cms().LoginSessions().size(), logins);
    EXPECT_EQ(w->windowTitle(), ui("Top.Client"));
    EXPECT_TRUE(m_notices.contains(ui("Tip.ReLogin successfully")));
    EXPECT_TRUE(QtWaitUntil([&] {
        return playing(0, QStringLiteral("car-1-1")) && playing(2, QStringLiteral("van-1-1"));
    }));
    EXPECT_TRUE(layoutHolds());

    // The next loss is noticed again.
    shown.clear();
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return shown.endsWith(QStringLiteral("<hidden>")); }));
    EXPECT_EQ(m_notices.count(ui("Tip.CMS disconnected")), 2) << m_notices.join('|').toStdString();
    EXPECT_EQ(m_notices.count(ui("Tip.ReLogin successfully")), 2);
}

// The link-lost words fit the top bar or are cut there: the window keeps the width it had through
// the loss, the refused re-logins and the return.
TEST_F(MainWindowSessionTest, TheWindowKeepsItsWidthThroughALinkLossAndItsReturn) {
    CMainWindow* w = openWindow();
    const int width = w->width();
    QStringList shown;
    QObject::connect(m_client, &CClient::cmsServerStatus, w, [&](int) {
        w->layout()->activate();  // as the pending layout request would, now
        shown << QStringLiteral("%1 %2").arg(w->linkStateLabel()->isVisible()).arg(w->width());
    });
    m_platform->Cms().RefuseNext(CYQOP_cuLogin, kSimLoginRefused, 2);
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return shown.size() >= 2 && shown.last().startsWith('0'); }))
        << shown.join('|').toStdString();
    const QString visible = QStringLiteral("1 %1").arg(width);
    EXPECT_EQ(shown.first(), visible) << "lost";
    EXPECT_TRUE(shown.contains(visible));
    EXPECT_EQ(shown.last(), QStringLiteral("0 %1").arg(width)) << "back";
    EXPECT_EQ(w->width(), width);
    const QSize least = w->minimumSizeHint();
    EXPECT_LE(least.width(), width);
}

// The operator closed every window before the platform dropped: the loss writes no layout (the
// one saved earlier stays as it was) and the return reopens nothing.
TEST_F(MainWindowSessionTest, ALossOverAnEmptyWallKeepsTheSavedLayoutAndReopensNothing) {
    CMainWindow* w = openWindow();
    m_client->onOpenVideo(window(0), QStringLiteral("car-1-1"), 1, 1, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return playing(0, QStringLiteral("car-1-1")); }));
    w->SavePreview();
    const QByteArray saved = readApp(QStringLiteral("preview.xml"));
    ASSERT_TRUE(saved.contains("ChannelID=\"car-1-1\"")) << saved.data();
    m_client->onCloseVideoAll();
    ASSERT_TRUE(QtWaitUntil([&] {
        const CPlayWndInfo* r = CPlayWndManager::instance()->liveWindows().value(window(0));
        return r && r->channelId.isEmpty();
    }));

    QSignalSpy saves(m_client, &CClient::savePreview);
    QSignalSpy restores(m_client, &CClient::restorePreview);
    QStringList shown;
    QObject::connect(m_client, &CClient::cmsServerStatus, w,
                     [&](int) { shown << w->linkStateLabel()->text(); });
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil([&] { return shown.size() >= 2 && shown.last().isEmpty(); }))
        << shown.join('|').toStdString();
    EXPECT_EQ(shown.first(), ui("Tip.CMS disconnected"));
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(readApp(QStringLiteral("preview.xml")), saved);
    EXPECT_EQ(restores.count(), 0) << "the return reopens nothing";
    EXPECT_FALSE(playing(0, QStringLiteral("car-1-1")));
}

// A second success reported while the link is up changes nothing: the windows the return
// reopened (and whatever the operator did since) stay as they are, and no notice is repeated.
TEST_F(MainWindowSessionTest, ASecondReloginSuccessWhileUpReopensNothing) {
    CMainWindow* w = openWindow();
    m_client->onOpenVideo(window(0), QStringLiteral("car-1-1"), 1, 1, QString());
    ASSERT_TRUE(QtWaitUntil([&] { return playing(0, QStringLiteral("car-1-1")); }));
    QSignalSpy restores(m_client, &CClient::restorePreview);
    QSignalSpy statuses(m_client, &CClient::cmsServerStatus);
    m_platform->Cms().DropConnections();
    ASSERT_TRUE(QtWaitUntil(
        [&] { return statuses.count() >= 2 && m_client->cmsLink() == CClient::CmsLink::Up; }));
    ASSERT_EQ(restores.count(), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return playing(0, QStringLiteral("car-1-1")); }));

    StatusMessage again;
    again.type = P_CLIENT_STATUS_CMS_LINK;
    again.param = 1;
    m_client->findChild<CClientPrivate*>()->dispatchStatus(again);
    EXPECT_EQ(restores.count(), 1);
    EXPECT_EQ(m_notices.count(ui("Tip.ReLogin successfully")), 1)
        << m_notices.join('|').toStdString();
    EXPECT_FALSE(w->linkStateLabel()->isVisible());
    EXPECT_TRUE(playing(0, QStringLiteral("car-1-1")));
}

// Closing the main window ends the session at the platform: after the loop, the program's
// clear-up stops the streams and logs out before the SDK goes.
TEST_F(MainWindowSessionTest, ClosingStopsTheStreamsAndLogsOut) {
    CMainWindow* w = openWindow();
    m_client->onOpenVideo(window(0), QStringLiteral("car-1-1"), 1, 1, QString());
    m_client->onOpenVideo(window(1), QStringLiteral("van-1-1"), 1, 1, QString());
    ASSERT_TRUE(QtWaitUntil([&] {
        return m_display.of(window(0)).contains(QStringLiteral("<opened>")) &&
               m_display.of(window(1)).contains(QStringLiteral("<opened>"));
    }));
    const size_t videos = m_platform->Cms().VideoSessions().size();
    const int teardowns = rtspCount("TEARDOWN");
    ASSERT_EQ(m_platform->Cms().Log().Count(CYQOP_cuLogout), 0u);

    QTimer::singleShot(0, w,
                       [w] { QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton); });
    EXPECT_EQ(sendral::test::ExecWithinLimit(), 0);
    CClient::release();  // as the program does once its loop has ended

    EXPECT_TRUE(QtWaitUntil([&] { return m_platform->Cms().Log().Count(CYQOP_cuLogout) == 1; }));
    EXPECT_TRUE(QtWaitUntil([&] { return rtspCount("TEARDOWN") >= teardowns + 2; }))
        << rtspCount("TEARDOWN") - teardowns;
    EXPECT_TRUE(QtWaitUntil([&] { return m_platform->Cms().StoppedVideos().size() >= videos; }));
}

// Quitting while a download waits asks first: No keeps the window and the download, Yes quits.
TEST_F(MainWindowSessionTest, QuittingWithADownloadWaitingAsksFirst) {
    CMainWindow* w = openWindow();
    const QDateTime now = QDateTime::currentDateTime();
    QPair<QDateTime, QDateTime> span(now.addSecs(-600), now.addSecs(-60));
    m_client->downloadRecord(QStringLiteral("car-1-1"), &span, 0, 0, nullptr, QString());
    CDownloadQueue* downloads = m_client->playback()->downloads();
    ASSERT_EQ(downloads->unfinishedCount(), 1);
    m_answer = ModalBoxButton::No;
    w->close();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes.at(0).kind, ModalBoxKind::Question);
    EXPECT_EQ(m_boxes.at(0).text, ui("Tip.Quit with downloads").arg(1));
    EXPECT_EQ(downloads->unfinishedCount(), 1);

    m_answer = ModalBoxButton::Yes;
    QTimer::singleShot(0, w,
                       [w] { QTest::mouseClick(w->titleBar()->closeButton(), Qt::LeftButton); });
    EXPECT_EQ(sendral::test::ExecWithinLimit(), 0);
    EXPECT_FALSE(w->isVisible());
    CClient::release();  // as the program does once its loop has ended
}

// The platform asks for a restart while a download waits: OK to the restart, then No to quitting
// with the download, keeps the program running, its window and its download.
TEST_F(MainWindowSessionTest, ARestartRefusedAtTheDownloadsQuestionKeepsTheProgram) {
    CMainWindow* w = openWindow();
    const QDateTime now = QDateTime::currentDateTime();
    QPair<QDateTime, QDateTime> span(now.addSecs(-600), now.addSecs(-60));
    m_client->downloadRecord(QStringLiteral("car-1-1"), &span, 0, 0, nullptr, QString());
    CDownloadQueue* downloads = m_client->playback()->downloads();
    ASSERT_EQ(downloads->unfinishedCount(), 1);
    const ModalBoxPresenter fixture = setModalBoxPresenter([this](const ModalBoxRequest& r) {
        m_boxes.append(r);
        return r.kind == ModalBoxKind::Question ? ModalBoxButton::No : ModalBoxButton::Ok;
    });
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        ASSERT_EQ(m_platform->Cms().PushFunMessage(2, 0), 1);
        QtWaitUntil([&] { return m_boxes.size() >= 2; });
        // Posted: a restart's exit would end the loop before it.
        QTimer::singleShot(0, &loop, [&] { loop.exit(-2); });
    });
    const int code = loop.exec();
    setModalBoxPresenter(fixture);
    if (code == CClient::kRestartExitCode) {
        // The application's own loop ends what the restart asked of every later loop.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }
    EXPECT_EQ(code, -2);
    ASSERT_EQ(m_boxes.size(), 2);
    EXPECT_EQ(m_boxes.at(0).buttons, ModalBoxButton::Ok | ModalBoxButton::Cancel);
    EXPECT_EQ(m_boxes.at(1).text, ui("Tip.Quit with downloads").arg(1));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(downloads->unfinishedCount(), 1);
}

// Opening the main window says nothing on the console: every connection it makes exists, and
// the trace chatter goes through the client's category, whose debug messages are off.
TEST_F(MainWindowSessionTest, OpensWithoutConsoleChatter) {
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtDebugMsg || text.startsWith(QLatin1String("QObject::connect"))) {
                messages << text;
            }
        });
    openWindow();
    qInstallMessageHandler(previous);
    EXPECT_FALSE(lcClient().isDebugEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
