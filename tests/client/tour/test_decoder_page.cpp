// The decoder configuration page as the operator uses it, against the real SDK and the simulated
// platform: which buttons show in each state, new schemes and the save question, and the
// uploads of save and delete with their reports.

#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "client/controller/documents/ClientDocuments.h"
#include "client/widgets/TitleBar.h"
#include "sdk/core/bus/Clock.h"
#include "tests/client/EmbeddedBuildScope.h"
#include "tests/client/tour/DecoderConfigPageFixture.h"
#include "tests/support/ToolTipProbe.h"

namespace {

using sendral::test::QtWaitUntil;

TEST_F(DecoderConfigPageTest, EmptyStoreShowsOnlyNewAndTheFirstNewOpensInEditing) {
    openPage();
    EXPECT_EQ(shownButtons(), QStringList{QStringLiteral("m_btnNew")});
    EXPECT_TRUE(schemes().isEmpty());
    newScheme(QStringLiteral("Hall"));
    EXPECT_EQ(schemes(), QStringList{QStringLiteral("Hall")});
    EXPECT_TRUE(m_page->isEditing());
    EXPECT_TRUE(m_page->isUnsaved());
    EXPECT_EQ(shownButtons(), QStringList{QStringLiteral("m_btnSave")});
    EXPECT_TRUE(m_boxes.isEmpty());
}

// The name dialog of "new" carries the title strip of the client's dialogs, titled as the
// dialog; its close button cancels: no scheme is added.
TEST_F(DecoderConfigPageTest, TheNewSchemeDialogHasTheTitleStripAndItsCloseCancels) {
    openPage();
    bool strip = false;
    QString title;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CInputDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        answer.stop();
        auto* bar = dialog->findChild<CDialogTitle*>();
        ASSERT_NE(bar, nullptr);
        strip = bar->isVisible() && bar->y() == 0 && bar->width() == dialog->width() &&
                dialog->windowFlags().testFlag(Qt::FramelessWindowHint);
        title = bar->title();
        QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    });
    answer.start();
    QTest::mouseClick(m_page->newButton(), Qt::LeftButton);
    EXPECT_TRUE(strip);
    EXPECT_EQ(title, ui("New Scheme"));
    EXPECT_TRUE(schemes().isEmpty());
    EXPECT_FALSE(m_page->isUnsaved());
    EXPECT_TRUE(m_boxes.isEmpty());
}

// Opened as the control panel opens it (built without a parent, handed to the main window's
// page stack while another page shows, then made current), the page shows the decoder tree
// open below its drawer header with its rows on screen, before any header is pressed.
TEST_F(DecoderConfigPageTest, OpenedFromTheControlPanelShowsTheDecoderTreeRows) {
    loggedIn();
    QWidget window;
    auto* stack = new QStackedWidget(&window);
    (new QVBoxLayout(&window))->addWidget(stack);
    stack->addWidget(new QWidget);
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&window));
    auto* page = new CDecCofingPanel(nullptr);
    stack->addWidget(page);
    stack->setCurrentWidget(page);
    CMyFilterTreeView* tree = page->decoderTree();
    ASSERT_GT(tree->model()->rowCount(), 0);
    const QModelIndex first = tree->model()->index(0, 0);
    EXPECT_TRUE(QtWaitUntil([&] {
        return tree->isVisible() && !tree->visualRect(first).isEmpty() &&
               tree->viewport()->rect().intersects(tree->visualRect(first));
    }));
    auto* drawer = page->findChild<CDrawerBox*>(QStringLiteral("m_drawer"));
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->currentItem(), drawer->items().value(0));
    EXPECT_TRUE(drawer->items().value(0)->isChecked());
    EXPECT_FALSE(page->cameraTree()->isVisible());
}

// The camera tree is narrower than the names of a bus's cameras ("Bus 101 cam 1" to 4): each
// such row, which the tree's edge cuts, shows its whole name as its tip; a row shown whole shows
// none.
TEST_F(DecoderConfigPageTest, CameraRowsCutAtTheTreesEdgeTipTheirWholeName) {
    openPage();
    auto* drawer = m_page->findChild<CDrawerBox*>(QStringLiteral("m_drawer"));
    ASSERT_NE(drawer, nullptr);
    QTest::mouseClick(drawer->items().value(1), Qt::LeftButton);
    CMyFilterTreeView* tree = m_page->cameraTree();
    ASSERT_TRUE(QtWaitUntil([&] { return tree->isVisible(); }));
    tree->expandAll();
    QModelIndexList cameras;
    QModelIndex department;
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
            const QModelIndex index = tree->model()->index(row, 0, parent);
            const QString text = index.data().toString();
            if (text.startsWith(QLatin1String("Bus 101 cam "))) {
                cameras << index;
            } else if (!parent.isValid() && !department.isValid()) {
                department = index;
            }
            walk(index);
        }
    };
    walk(QModelIndex());
    ASSERT_EQ(cameras.size(), 4);
    ASSERT_TRUE(department.isValid());
    const auto tipOver = [&](const QModelIndex& index) {
        tree->scrollTo(index);
        const QRect shown = tree->visualRect(index).intersected(tree->viewport()->rect());
        return sendral::test::TipReadsAs(sendral::test::HoverTip(tree->viewport(), shown.center()));
    };
    // A tip goes a moment after it is hidden: the row shown whole is hovered first.
    ASSERT_TRUE(QtWaitUntil([] { return !QToolTip::isVisible(); }));
    EXPECT_EQ(tipOver(department), QString()) << department.data().toString().toStdString();
    for (const QModelIndex& camera : cameras) {
        SCOPED_TRACE(camera.data().toString().toStdString());
        tree->scrollTo(camera);
        const QRect shown = tree->visualRect(camera).intersected(tree->viewport()->rect());
        const int icon = qMax(tree->iconSize().width(), 16);
        ASSERT_GT(tree->fontMetrics().horizontalAdvance(camera.data().toString()) + icon,
                  shown.width())
            << "the tree shows the name cut";
        EXPECT_EQ(tipOver(camera), camera.data().toString());
    }
    QToolTip::hideText();
}

// A second new scheme while the first is unsaved asks first; either answer opens the second in
// the view state, marked unsaved; "OK" uploads both.
TEST_F(DecoderConfigPageTest, SecondNewWhileUnsavedAsksAndEitherAnswerGoesOn) {
    struct Row {
        ModalBoxButton answer;
        size_t uploads;
    } rows[] = {{ModalBoxButton::Cancel, 0}, {ModalBoxButton::Ok, 1}};
    openPage();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer == ModalBoxButton::Ok ? "OK" : "Cancel");
        remakePageOnEmptyStore();
        newScheme(QStringLiteral("Hall"));
        m_boxes.clear();
        m_answer = row.answer;
        const size_t before = saves();
        newScheme(QStringLiteral("Hall"));
        ASSERT_GE(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes[0].text,
                  ui("Tip.Current Scheme has not been saved, do you want to save it or not?"));
        EXPECT_EQ(m_boxes[0].buttons, ModalBoxButton::Ok | ModalBoxButton::Cancel);
        EXPECT_EQ(m_boxes[0].defaultButton, ModalBoxButton::Ok);
        EXPECT_EQ(saves(), before + row.uploads);
        EXPECT_EQ(schemes(), (QStringList{QStringLiteral("Hall"), QStringLiteral("Hall 1")}));
        EXPECT_EQ(m_page->schemeBox()->currentIndex(), 1);
        EXPECT_FALSE(m_page->isEditing());
        EXPECT_TRUE(m_page->isUnsaved());
        if (row.uploads) {
            EXPECT_EQ(uploadedNames(),
                      (QStringList{QStringLiteral("Hall"), QStringLiteral("Hall 1")}));
        }
    }
}

// A name with a place marker of its own ("%1") is made unique as it was typed.
TEST_F(DecoderConfigPageTest, ANameWithAPercentSignIsMadeUniqueAsTyped) {
    openPage(
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"50%1\" used=\"1\" /><GLOBAL index=\"2\" />"
        "</PPRPROGRAM>");
    newScheme(QStringLiteral("50%1"));
    EXPECT_EQ(schemes(), (QStringList{QStringLiteral("50%1"), QStringLiteral("50%1 1")}));
    clickSave();
    EXPECT_EQ(uploadedNames(), (QStringList{QStringLiteral("50%1"), QStringLiteral("50%1 1")}));
}

// With sync on, showing another decoder sends its split; the box of a refused split may let the
// page (and the output box with it) go: neither is touched afterwards.
TEST_F(DecoderConfigPageTest, PageDeletedUnderTheRefusedSplitOfASyncedDecoderIsLeftAlone) {
    openPage(kThreeDecodersScheme);
    QTest::mouseDClick(m_page->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       onWall(QStringLiteral("dec1-1")));
    const QPointer<CDecoderDisplayBox> box(m_page->outputBox());
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box->syncBox(), Qt::LeftButton);
    ASSERT_TRUE(box->syncBox()->isChecked());
    ASSERT_TRUE(QtWaitUntil([&] { return !box->working(); }));
    ASSERT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    m_platform->Dms().RefuseConfig(500);
    const ModalBoxPresenter previous = setModalBoxPresenter([this](const ModalBoxRequest& r) {
        m_boxes.append(r);
        m_page.reset();
        return ModalBoxButton::Ok;
    });
    treeMenu(QStringLiteral("dec3-1"), ui("Decoder.Preview"));
    EXPECT_TRUE(QtWaitUntil([&] { return m_page == nullptr; }));
    setModalBoxPresenter(previous);
    EXPECT_EQ(m_page, nullptr);
    EXPECT_TRUE(box.isNull());
    EXPECT_EQ(
        boxTexts(),
        QStringList{ui("Tip.The configuration failed! May the device not support this split.")});
}

TEST_F(DecoderConfigPageTest, DeletingTheLastSchemeUploadsAnEmptyDocumentAndLeavesOnlyNew) {
    openPage(
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"wall\" used=\"1\" /><GLOBAL index=\"2\" />"
        "</PPRPROGRAM>");
    EXPECT_EQ(schemes(), QStringList{QStringLiteral("wall")});
    EXPECT_EQ(shownButtons(),
              (QStringList{QStringLiteral("m_btnNew"), QStringLiteral("m_btnModify"),
                           QStringLiteral("m_btnDelete")}));
    const size_t before = saves();
    clickDelete();
    EXPECT_EQ(saves(), before + 1);
    EXPECT_TRUE(uploadedNames().isEmpty());
    EXPECT_NE(m_platform->Cms().DataBlock("1-nvrscreenLayout.xml").find("PPRPROGRAM"),
              std::string::npos);
    EXPECT_EQ(shownButtons(), QStringList{QStringLiteral("m_btnNew")});
    EXPECT_EQ(m_page->currentScheme(), nullptr);
    EXPECT_TRUE(m_boxes.isEmpty()) << "a delete that uploads reports nothing";
}

// A save answered too late (and not found on the server by the read after it) says that its
// outcome is unknown, and a delete the server refuses shows one failure box with the code; the
// store keeps the edits and the page returns to the view state.
TEST_F(DecoderConfigPageTest, FailedSaveAndDeleteShowTheirBoxWithTheCode) {
    openPage(
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"1\" /><PROGRAM id=\"2\" name=\"b\" "
        "used=\"0\" /><GLOBAL index=\"3\" /></PPRPROGRAM>");
    // The save's short deadline ends with this case: later ones hold a save until they let it go.
    struct Restore {
        const int saved = Timeouts().dataSaveMs;
        ~Restore() { Timeouts().dataSaveMs = saved; }
    } restore;
    Timeouts().dataSaveMs = 200;
    CClient::instance()->documents()->setServerWaitMs(200);
    QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
    m_platform->Cms().DelayAnswers(CYQOP_cuSaveData, CSimServer::kHoldForever);
    m_platform->Cms().DelayAnswers(CYQOP_cuLoadData, CSimServer::kHoldForever, 1, 1);
    clickSave();
    m_platform->Cms().ReleaseAnswers(CYQOP_cuSaveData);
    m_platform->Cms().ReleaseAnswers(CYQOP_cuLoadData);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Warning);
    EXPECT_EQ(m_boxes[0].parent, nullptr);
    EXPECT_EQ(m_boxes[0].title, ui("System.Prompt"));
    EXPECT_EQ(m_boxes[0].text,
              ui("Tip.Upload outcome unknown").arg(QStringLiteral("nvrscreenLayout.xml")));
    EXPECT_FALSE(m_page->isEditing());

    m_boxes.clear();
    m_platform->Cms().RefuseNext(CYQOP_cuSaveData, 500);
    clickDelete();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Critical);
    EXPECT_EQ(m_boxes[0].title, ui("System.Prompt"));
    EXPECT_EQ(m_boxes[0].text,
              ui("Tip.Upload Failed!") + QStringLiteral("error:%1").arg(P_CLIENT_ERR_SAVE_REFUSED));
    EXPECT_EQ(schemes(), QStringList{QStringLiteral("b")});
}

// Another desk saves the pre-programs after this page read them: Save writes nothing over that
// save and asks. Kept (No), the page keeps its schemes; taken (Yes), it shows the other desk's,
// and the next save writes over them.
TEST_F(DecoderConfigPageTest, ASaveOverAnotherDesksSchemesWritesNothingAndOffersThem) {
    openPage(
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"1\" /><GLOBAL index=\"2\" />"
        "</PPRPROGRAM>");
    const std::string theirs =
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"1\" /><PROGRAM id=\"2\" name=\"b\" "
        "used=\"0\" /><GLOBAL index=\"3\" /></PPRPROGRAM>";
    m_platform->Cms().SetDataBlock("1-nvrscreenLayout.xml", theirs);
    const QString changed =
        ui("Tip.Document changed elsewhere").arg(QStringLiteral("nvrscreenLayout.xml"));
    const size_t before = saves();
    struct Row {
        ModalBoxButton answer;
        QStringList shown;
    } rows[] = {{ModalBoxButton::No, {QStringLiteral("a")}},
                {ModalBoxButton::Yes, {QStringLiteral("a"), QStringLiteral("b")}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer == ModalBoxButton::Yes ? "Yes" : "No");
        m_boxes.clear();
        m_answer = row.answer;
        QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
        clickSave();
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Question);
        EXPECT_EQ(m_boxes[0].text, changed);
        EXPECT_EQ(saves(), before);
        EXPECT_EQ(m_platform->Cms().DataBlock("1-nvrscreenLayout.xml"), theirs);
        EXPECT_EQ(schemes(), row.shown);
    }
    m_boxes.clear();
    QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
    clickSave();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, ui("Tip.Upload successfully!"));
    EXPECT_EQ(saves(), before + 1);
    EXPECT_EQ(uploadedNames(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

// The page may go while the failure box of a delete is up (the embedding window closed): the
// delete then touches nothing of it and shows nothing more.
TEST_F(DecoderConfigPageTest, PageClosedUnderTheDeleteFailureBoxIsLeftAlone) {
    openPage(
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"1\" /><PROGRAM id=\"2\" name=\"b\" "
        "used=\"0\" /><GLOBAL index=\"3\" /></PPRPROGRAM>");
    m_platform->Cms().RefuseNext(CYQOP_cuSaveData, 500);
    setModalBoxPresenter([this](const ModalBoxRequest& r) {
        m_boxes.append(r);
        m_page.reset();
        return ModalBoxButton::Ok;
    });
    clickDelete();
    EXPECT_EQ(m_page, nullptr);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text,
              ui("Tip.Upload Failed!") + QStringLiteral("error:%1").arg(P_CLIENT_ERR_SAVE_REFUSED));
}

// After a read stopped by a missing number, neither save nor delete sends the block (it would
// delete the unread schemes on the server); both report the read's code. The refused delete
// leaves the scheme where it was, here as on the server.
TEST_F(DecoderConfigPageTest, IncompleteReadIsNeverUploaded) {
    const std::string block =
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"1\" /><PROGRAM name=\"b\" "
        "used=\"0\" /><PROGRAM id=\"3\" name=\"c\" used=\"0\" /><GLOBAL index=\"4\" />"
        "</PPRPROGRAM>";
    openPage(block);
    CXmlDecoderPreProgramManager* store = CClient::instance()->documents()->preProgramManager();
    ASSERT_EQ(store->incompleteCode(), -401);
    const QString failed =
        ui("Tip.Document read in part").arg(QStringLiteral("nvrscreenLayout.xml")).arg(-401);
    const size_t before = saves();
    QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
    clickSave();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, failed);

    m_boxes.clear();
    PreProgram* scheme = m_page->currentScheme();
    ASSERT_NE(scheme, nullptr);
    clickDelete();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Critical);
    EXPECT_EQ(m_boxes[0].title, ui("System.Prompt"));
    EXPECT_EQ(m_boxes[0].text, failed);
    EXPECT_EQ(schemes(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(m_page->currentScheme(), scheme);
    EXPECT_EQ(m_page->scene()->program(), scheme);
    EXPECT_EQ(store->programs().value(1), scheme);
    EXPECT_EQ(shownButtons(),
              (QStringList{QStringLiteral("m_btnNew"), QStringLiteral("m_btnModify"),
                           QStringLiteral("m_btnDelete")}));
    EXPECT_EQ(saves(), before);
    EXPECT_EQ(m_platform->Cms().DataBlock("1-nvrscreenLayout.xml"), block);
}

// The decoder menus in the desktop and the embedded build: the tree's never offers delete, the
// wall's only in the editing state. The embedded build shows the one menu it built with the
// page; the desktop builds one for each right click and frees it once it has closed.
TEST_F(DecoderConfigPageTest, DecoderMenusOfferDeleteOnlyOnTheWallWhileEditing) {
    const QString preview = ui("Decoder.Preview");
    const QString remove = ui("Playback.Delete");
    struct Row {
        const char* what;
        bool wall;
        bool editing;
        QStringList entries;
    } rows[] = {
        {"tree, viewing", false, false, {preview}},
        {"wall, viewing", true, false, {preview}},
        {"tree, editing", false, true, {preview}},
        {"wall, editing", true, true, {preview, remove}},
        {"wall, editing again", true, true, {preview, remove}},
    };
    openPage(kThreeDecodersScheme);
    for (bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "desktop");
        EmbeddedBuildScope scope(embedded);
        ASSERT_TRUE(remakePage());
        QList<QPointer<QMenu>> menus;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            if (row.editing && !m_page->isEditing()) {
                QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
            }
            ASSERT_EQ(m_page->isEditing(), row.editing);
            QPointer<QMenu> shown;
            const QString decoder = QStringLiteral("dec2-1");
            EXPECT_EQ(row.wall ? wallMenu(decoder, QString(), &shown)
                               : treeMenu(decoder, QString(), &shown),
                      row.entries);
            // The entries show that a menu ran; the desktop's is gone once it has closed.
            EXPECT_EQ(shown.isNull(), !embedded);
            menus << shown;
        }
        for (int i = 0; i < menus.size(); ++i) {
            if (embedded) {
                EXPECT_EQ(menus[i], menus[0]) << i;
            } else {
                EXPECT_TRUE(menus[i].isNull()) << "menu " << i << " left behind";
            }
        }
        EXPECT_EQ(menus.last().isNull(), !embedded);
        EXPECT_EQ(m_page->scene()->decoderItems().size(), 3);
    }
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

// A right click that closes one decoder menu can open another before the first one's loop has
// ended (the click is handed on to what lies under it). On the desktop the first menu stays
// alive until its own loop is over, the second runs its command for its own decoder, and each
// is freed once it has closed. The embedded page has only its one kept menu: the second right
// click closes it, as a click outside it does, and never runs its loop again inside its own.
TEST_F(DecoderConfigPageTest, MenuOpenedWhileAnotherEndsLeavesTheFirstToItsOwnEnd) {
    struct Row {
        bool embedded;
        QStringList secondEntries;
        QString previewed;  // the decoder the output box shows afterwards; empty: no box
    } rows[] = {
        {false, {ui("Decoder.Preview")}, QStringLiteral("dec3-1")},
        {true, {}, QString()},
    };
    openPage(kThreeDecodersScheme);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.embedded ? "embedded" : "desktop");
        EmbeddedBuildScope scope(row.embedded);
        ASSERT_TRUE(remakePage());
        QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
        QPointer<QMenu> first;
        QPointer<QMenu> second;
        QStringList secondEntries;
        bool firstSeen = false;
        bool firstAliveAfterSecond = false;
        bool firstShownAfterSecond = false;
        QTimer inspect;
        inspect.setInterval(5);
        QObject::connect(&inspect, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || firstSeen) {
                return;
            }
            firstSeen = true;
            first = menu;
            inspect.stop();
            // The tree's menu of another decoder, run to its end inside the first one's loop.
            secondEntries =
                popupOf([&] { m_page->onShowDecRightMenu(QStringLiteral("dec3-1"), 0); },
                        ui("Decoder.Preview"), &second);
            firstAliveAfterSecond = !first.isNull();
            firstShownAfterSecond = first && first->isVisible();
            if (first) {
                first->close();
            }
        });
        inspect.start();
        QTest::mouseClick(m_page->view()->viewport(), Qt::RightButton, Qt::NoModifier,
                          onWall(QStringLiteral("dec2-1")));
        ASSERT_TRUE(firstSeen) << "no menu showed";
        EXPECT_TRUE(firstAliveAfterSecond) << "the second menu took the first one away";
        EXPECT_EQ(secondEntries, row.secondEntries);
        if (row.previewed.isEmpty()) {
            EXPECT_EQ(m_page->outputBox(), nullptr);
        } else {
            ASSERT_NE(m_page->outputBox(), nullptr);
            EXPECT_EQ(m_page->outputBox()->decoderId(), row.previewed);
        }
        EXPECT_EQ(m_page->scene()->decoderItems().size(), 3);
        if (row.embedded) {
            EXPECT_FALSE(firstShownAfterSecond) << "the second right click left the menu open";
            ASSERT_FALSE(first.isNull()) << "the kept menu went";
            EXPECT_FALSE(first->isVisible());
            EXPECT_TRUE(second.isNull()) << "a menu showed inside the kept one's loop";
        } else {
            EXPECT_TRUE(first.isNull());
            EXPECT_TRUE(second.isNull());
        }
        EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    }
}

// The page can go while a decoder menu that a right click on the wall opened still shows (the
// embedding window closed under it). The click's handling below the menu ends without touching
// what went; the view and the scene stay, empty and hidden, until control is back in the event
// loop, and then go. The store keeps the scheme.
TEST_F(DecoderConfigPageTest, PageDeletedUnderAWallMenuLeavesTheClickToEnd) {
    openPage(kThreeDecodersScheme);
    for (bool embedded : {false, true}) {
        SCOPED_TRACE(embedded ? "embedded" : "desktop");
        EmbeddedBuildScope scope(embedded);
        ASSERT_TRUE(remakePage());
        QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
        PreProgram* scheme = m_page->currentScheme();
        ASSERT_NE(scheme, nullptr);
        const QPointer<QGraphicsView> view(m_page->view());
        const QPointer<QTVWallScene> scene(m_page->scene());
        const QPoint at = onWall(QStringLiteral("dec2-1"));
        bool menuSeen = false;
        QTimer inspect;
        inspect.setInterval(5);
        QObject::connect(&inspect, &QTimer::timeout, [&] {
            if (menuSeen || !qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                return;
            }
            menuSeen = true;
            inspect.stop();
            m_page.reset();
        });
        // Still inside the scene's mouse handler, once the page's menu has returned.
        bool keptUnderTheClick = false;
        QObject::connect(scene.data(), &QTVWallScene::rightClicked, [&] {
            keptUnderTheClick =
                !m_page && view && scene && !view->isVisible() && scene->items().isEmpty();
        });
        inspect.start();
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
        ASSERT_TRUE(menuSeen) << "no menu showed";
        EXPECT_TRUE(keptUnderTheClick);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(view.isNull());
        EXPECT_TRUE(scene.isNull());
        EXPECT_EQ(CClient::instance()->documents()->preProgramManager()->programs().value(1),
                  scheme);
        EXPECT_EQ(scheme->windows.size(), 3);
    }
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

// The page can go under the output box's window menu too, which a right press on a window
// opened: the box stays, hidden, until control is back in the event loop, and then goes.
TEST_F(DecoderConfigPageTest, PageDeletedUnderTheOutputBoxMenuLeavesThePressToEnd) {
    openPage(kThreeDecodersScheme);
    QTest::mouseDClick(m_page->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       onWall(QStringLiteral("dec1-1")));
    m_shown = m_page->outputBox();
    ASSERT_NE(m_shown, nullptr);
    ASSERT_TRUE(sendral::test::WaitExposed(m_shown));
    const QPointer<CDecoderDisplayBox> box(m_shown);
    bool keptUnderThePress = false;
    QObject::connect(wall(), &CVideoWnd::sig_OnRightMouseClick,
                     [&] { keptUnderThePress = !m_page && box && !box->isVisible(); });
    bool menuSeen = false;
    QTimer inspect;
    inspect.setInterval(5);
    QObject::connect(&inspect, &QTimer::timeout, [&] {
        if (menuSeen || !qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            return;
        }
        menuSeen = true;
        inspect.stop();
        m_page.reset();
    });
    inspect.start();
    QWidget* frame = surface(1);
    QTest::mousePress(frame, Qt::RightButton, Qt::NoModifier, frame->rect().center());
    ASSERT_TRUE(menuSeen) << "no menu showed";
    EXPECT_TRUE(keptUnderThePress);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    // The button goes up over another window.
    QWidget rest;
    rest.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&rest));
    QTest::mouseRelease(&rest, Qt::RightButton);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

// What the menus and a double click do: a double click on a wall item opens the output box over
// the wall for that decoder, "preview" from the tree shows another decoder in the same box, and
// "delete" takes the decoder off the wall and out of the scheme.
TEST_F(DecoderConfigPageTest, DoubleClickAndMenuCommandsOpenTheBoxAndDelete) {
    openPage(kThreeDecodersScheme);
    EXPECT_EQ(m_page->outputBox(), nullptr);
    QTest::mouseDClick(m_page->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       onWall(QStringLiteral("dec1-1")));
    CDecoderDisplayBox* box = m_page->outputBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isWindow());
    EXPECT_EQ(box->decoderId(), QStringLiteral("dec1-1"));
    EXPECT_EQ(box->size(), QSize(800, 600));
    EXPECT_EQ(box->pos(), m_page->view()->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(box->windowTitle(), ui("Title.Decoder") + QStringLiteral("-TV wall dec1-1"));
    EXPECT_EQ(box->wall()->GetPage(0)->shownCount(), 8);

    box->move(box->pos() + QPoint(30, 40));
    const QPoint movedTo = box->pos();
    treeMenu(QStringLiteral("dec3-1"), ui("Decoder.Preview"));
    EXPECT_EQ(m_page->outputBox(), box);
    EXPECT_EQ(box->decoderId(), QStringLiteral("dec3-1"));
    EXPECT_EQ(box->pos(), movedTo) << "a later decoder reuses the box where it is";
    EXPECT_EQ(box->windowTitle(), ui("Title.Decoder") + QStringLiteral("-TV wall dec3-1"));

    // Hiding the page hides the box; showing the page again leaves it hidden.
    m_page->hide();
    EXPECT_FALSE(box->isVisible());
    m_page->show();
    EXPECT_FALSE(box->isVisible());

    QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
    wallMenu(QStringLiteral("dec2-1"), ui("Playback.Delete"));
    EXPECT_EQ(m_page->scene()->decoderItem(QStringLiteral("dec2-1")), nullptr);
    QStringList left;
    for (const PreProgramWnd* window : m_page->currentScheme()->windows) {
        left << window->devID;
    }
    EXPECT_EQ(left, (QStringList{QStringLiteral("dec1-1"), QStringLiteral("dec3-1")}));
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
}

// A scheme saved while recorders were taken for decoders: the recorder dev1-1 is not shown on the
// wall and a double click where it was opens no output box, while the decoder beside it and a
// device the organisation does not list now keep their places. Nothing is written on load; a
// save by the operator keeps the recorder's window as it was stored.
TEST_F(DecoderConfigPageTest, ARecorderSavedInASchemeIsNeitherShownNorOpened) {
    const std::string block =
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"wall\" used=\"1\">"
        "<WND devID=\"dec1-1\" left=\"640\" top=\"400\" right=\"860\" bottom=\"560\" />"
        "<WND devID=\"dev1-1\" left=\"890\" top=\"400\" right=\"1110\" bottom=\"560\" />"
        "<WND devID=\"gone-1\" left=\"1140\" top=\"400\" right=\"1360\" bottom=\"560\" />"
        "</PROGRAM><GLOBAL index=\"2\" /></PPRPROGRAM>";
    openPage(block);
    const size_t before = saves();
    EXPECT_NE(m_page->scene()->decoderItem(QStringLiteral("dec1-1")), nullptr);
    EXPECT_NE(m_page->scene()->decoderItem(QStringLiteral("gone-1")), nullptr);
    EXPECT_EQ(m_page->scene()->decoderItem(QStringLiteral("dev1-1")), nullptr);
    QTest::mouseDClick(m_page->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       m_page->view()->mapFromScene(QPointF(1000, 480)));
    EXPECT_TRUE(m_page->outputBox() == nullptr || !m_page->outputBox()->isVisible());
    EXPECT_EQ(m_page->currentScheme()->windows.size(), 3);
    EXPECT_EQ(m_platform->Cms().DataBlock("1-nvrscreenLayout.xml"), block);
    EXPECT_EQ(saves(), before);

    QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
    QTest::mouseClick(m_page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return !m_boxes.isEmpty(); }));
    EXPECT_EQ(m_boxes[0].text, ui("Tip.Upload successfully!"));
    CXmlDecoderPreProgramManager uploaded;
    uploaded.loadFromString(m_platform->Cms().DataBlock("1-nvrscreenLayout.xml").c_str());
    ASSERT_EQ(uploaded.programs().size(), 1);
    QStringList kept;
    for (const PreProgramWnd* window : uploaded.programs().first()->windows) {
        kept << window->devID;
    }
    EXPECT_EQ(kept, (QStringList{QStringLiteral("dec1-1"), QStringLiteral("dev1-1"),
                                 QStringLiteral("gone-1")}));
}

// The output box as the page opens it for a double click on the decoder: a camera row dropped
// on window 0 there becomes output 0's only source on the decoder, and the window previews the
// output with pictures.
// The output box opens over the wall's top-left corner, but inside the page's window: where the
// wall lies too low and too far right for the box's 800 x 600 (here by 20 and 100 px), the box
// moves up and left to the window's edges and keeps its size.
TEST_F(DecoderConfigPageTest, TheOutputBoxStaysInsideTheWindow) {
    openPage(kThreeDecodersScheme);
    const QPoint wall = m_page->view()->mapTo(m_page.get(), QPoint(0, 0));
    const QSize size(wall.x() + 700, wall.y() + 580);
    m_page->resize(size);
    ASSERT_TRUE(QtWaitUntil([&] { return m_page->size() == size; }));
    QTest::mouseDClick(m_page->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       onWall(QStringLiteral("dec1-1")));
    CDecoderDisplayBox* box = m_page->outputBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    const QRect window = m_page->geometry();
    EXPECT_TRUE(window.contains(box->geometry()))
        << "box at " << box->x() << "," << box->y() << " in " << window.x() << "," << window.y()
        << " " << window.width() << "x" << window.height();
    EXPECT_EQ(box->size(), QSize(800, 600));
    EXPECT_EQ(box->geometry().bottom(), window.bottom());
    EXPECT_EQ(box->geometry().right(), window.right());
}

// The box closed, the window moved and shrunk so that the box's last place runs past its bottom
// and right edges: opened again, the box is inside the window.
TEST_F(DecoderConfigPageTest, TheOutputBoxOpensAgainInsideTheWindowItWasShrunkTo) {
    openPage(kThreeDecodersScheme);
    QTest::mouseDClick(m_page->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       onWall(QStringLiteral("dec1-1")));
    CDecoderDisplayBox* box = m_page->outputBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    auto* bar = box->findChild<CDialogTitle*>();
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(QtWaitUntil([&] { return !box->isVisible(); }));

    const QPoint wall = m_page->view()->mapTo(m_page.get(), QPoint(0, 0));
    const QRect moved(m_page->pos() + QPoint(40, 30), QSize(wall.x() + 700, wall.y() + 580));
    m_page->setGeometry(moved);
    ASSERT_TRUE(QtWaitUntil([&] { return m_page->geometry() == moved; }));
    ASSERT_FALSE(moved.contains(box->geometry())) << "the box's last place runs out";
    treeMenu(QStringLiteral("dec2-1"), ui("Decoder.Preview"));
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->decoderId(), QStringLiteral("dec2-1"));
    EXPECT_TRUE(moved.contains(box->geometry()))
        << "box at " << box->x() << "," << box->y() << " " << box->width() << "x" << box->height();
}

TEST_F(DecoderConfigPageTest, CameraDroppedOnTheBoxThePageOpensBecomesTheOutputsSource) {
    openPage(kThreeDecodersScheme);
    QTest::mouseDClick(m_page->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       onWall(QStringLiteral("dec1-1")));
    m_shown = m_page->outputBox();
    ASSERT_NE(m_shown, nullptr);
    ASSERT_TRUE(sendral::test::WaitExposed(m_shown));
    EXPECT_EQ(m_shown->decoderId(), QStringLiteral("dec1-1"));
    m_shown->setPreviewDelayMs(0);

    Qt::DropAction action = Qt::CopyAction;
    const auto data = dragOf(QStringLiteral("dev2-1-3"));
    EXPECT_TRUE(dropOn(0, data.get(), &action));
    EXPECT_EQ(action, Qt::IgnoreAction);
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, 0),
              decodertest::singleSourceOf(SimDecoderBlock("dec1-1", 0), "127.0.0.1", kRecorderPort,
                                          "admin", kRecorderPassword, 2));
    for (int output = 1; output < kSimDecoderOutputs; ++output) {
        EXPECT_EQ(m_platform->Dms().Config("dec1-1", kSimDecoderBlockType, output),
                  SimDecoderBlock("dec1-1", output))
            << output;
    }
    ASSERT_TRUE(QtWaitUntil([&] { return showsVideo(0); }));
    EXPECT_EQ(record(0)->channelId, QStringLiteral("dec1-1-5"));
    EXPECT_EQ(record(0)->openType, 2);
}

// Closing the page while its output box previews an output stops the preview; the closed
// video's notice reaches neither the box nor its wall, both on their way out.
TEST_F(DecoderConfigPageTest, ClosingThePageWithAPreviewPlayingStopsIt) {
    openPage(kThreeDecodersScheme);
    QTest::mouseDClick(m_page->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       onWall(QStringLiteral("dec1-1")));
    CDecoderDisplayBox* box = m_page->outputBox();
    ASSERT_NE(box, nullptr);
    const HWND window = static_cast<HWND>(box->wall()->GetWndHandle(1));
    box->runWindowCommand(window, CDecoderDisplayBox::Preview);
    ASSERT_TRUE(QtWaitUntil([&] {
        const CPlayWndInfo* info = CPlayWndManager::instance()->findWndInfo(window);
        return info && info->playing == 1;
    }));
    m_page.reset();
    const CPlayWndInfo* info = CPlayWndManager::instance()->findWndInfo(window);
    EXPECT_TRUE(!info || info->playing == 0);
}

// Choosing another scheme while a new one is unsaved asks; either answer switches the wall to
// the chosen scheme, leaves the editing state and forgets the unsaved mark, and the new scheme
// stays in the selector. Only "OK" uploads.
TEST_F(DecoderConfigPageTest, EitherAnswerToTheSaveQuestionStillSwitchesTheScheme) {
    struct Row {
        ModalBoxButton answer;
        size_t uploads;
    } rows[] = {{ModalBoxButton::Cancel, 0}, {ModalBoxButton::Ok, 1}};
    openPage(kThreeDecodersScheme);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer == ModalBoxButton::Ok ? "OK" : "Cancel");
        remakePageOnEmptyStore();
        ASSERT_EQ(schemes(), QStringList{QStringLiteral("wall")});
        newScheme(QStringLiteral("Hall"));
        ASSERT_TRUE(m_page->isUnsaved());
        EXPECT_TRUE(m_page->scene()->decoderItems().isEmpty());
        m_boxes.clear();
        m_answer = row.answer;
        const size_t before = saves();
        m_page->schemeBox()->setCurrentIndex(0);
        waitIdle();
        // The question, then for "OK" the report of its upload.
        ASSERT_EQ(m_boxes.size(), 1 + int(row.uploads));
        EXPECT_EQ(m_boxes[0].text,
                  ui("Tip.Current Scheme has not been saved, do you want to save it or not?"));
        EXPECT_EQ(saves(), before + row.uploads);
        ASSERT_NE(m_page->currentScheme(), nullptr);
        EXPECT_EQ(m_page->currentScheme()->name, QStringLiteral("wall"));
        EXPECT_EQ(m_page->scene()->decoderItems().size(), 3);
        EXPECT_FALSE(m_page->isUnsaved());
        EXPECT_FALSE(m_page->isEditing());
        EXPECT_EQ(schemes(), (QStringList{QStringLiteral("wall"), QStringLiteral("Hall")}));
    }
    // The "OK" upload carried both schemes; the cancelled one never reached the server.
    EXPECT_EQ(uploadedNames(), (QStringList{QStringLiteral("wall"), QStringLiteral("Hall")}));
}

}  // namespace
