#pragma once
// The decoder configuration page as the operator meets it: built on the controller logged in to
// the simulated platform with a pre-program block of the test's choosing, and the ways a person
// works it (buttons, the name dialog, right and double clicks on the trees and the wall).

#include <QComboBox>
#include <QGraphicsView>
#include <QLineEdit>
#include <QToolButton>

#include "client/controller/documents/ClientDocuments.h"
#include "client/services/tour/DecoderPreProgram.h"
#include "client/tour/DecCofingPanel.h"
#include "client/tour/tvwall/DecoderItem.h"
#include "client/tour/tvwall/TVWallScene.h"
#include "client/widgets/DeviceTreeView.h"
#include "client/widgets/DrawerBox.h"
#include "client/widgets/InputDialog.h"
#include "sdk/include/Sendral.h"
#include "tests/client/tour/DecoderPageFixture.h"

// The three sample decoders side by side on the wall of the scheme "wall", in use, around the
// middle of the scene, which the view shows.
constexpr char kThreeDecodersScheme[] =
    "<PPRPROGRAM><PROGRAM id=\"1\" name=\"wall\" used=\"1\">"
    "<WND devID=\"dec1-1\" left=\"640\" top=\"400\" right=\"860\" bottom=\"560\" />"
    "<WND devID=\"dec2-1\" left=\"890\" top=\"400\" right=\"1110\" bottom=\"560\" />"
    "<WND devID=\"dec3-1\" left=\"1140\" top=\"400\" right=\"1360\" bottom=\"560\" />"
    "</PROGRAM><GLOBAL index=\"2\" /></PPRPROGRAM>";

class DecoderConfigPageTest : public DecoderPageTest {
protected:
    void TearDown() override {
        m_page.reset();
        DecoderPageTest::TearDown();
    }

    // Logged in with this pre-program block on the server (none when empty), the page built.
    CDecCofingPanel* openPage(const std::string& block = std::string()) {
        if (!block.empty()) {
            m_platform->Cms().SetDataBlock("1-nvrscreenLayout.xml", block);
        }
        loggedIn();
        if (!block.empty()) {
            EXPECT_TRUE(
                sendral::test::QtWaitUntil([] { return P_Client_GetDataInfo(6, nullptr, 0) > 0; }));
        }
        EXPECT_TRUE(remakePage());
        return m_page.get();
    }
    // The page made anew over the pre-programs as the store holds them, laid out at 1000 x 700
    // and shown, its read of the server answered: false when it was never exposed.
    bool remakePage() {
        m_page.reset();
        m_page = std::make_unique<CDecCofingPanel>(nullptr);
        m_page->resize(1000, 700);
        m_page->show();
        const bool exposed = sendral::test::WaitExposed(m_page.get());
        // The page reads the pre-programs from the server when it is built.
        waitIdle();
        return exposed;
    }
    // The page made anew over an emptied pre-program store, shown at its own size.
    void remakePageOnEmptyStore() {
        m_page.reset();
        CClient::instance()->documents()->preProgramManager()->clear();
        m_page = std::make_unique<CDecCofingPanel>(nullptr);
        m_page->show();
        waitIdle();
    }
    // The page's read or save of the pre-programs answered, and the operator was told.
    void waitIdle() {
        EXPECT_TRUE(sendral::test::QtWaitUntil(
            [] { return !CClient::instance()->documents()->screenLayoutCallRunning(); }));
    }
    // Save and delete as the operator presses them, waiting until the server answered.
    void clickSave() {
        QTest::mouseClick(m_page->saveButton(), Qt::LeftButton);
        waitIdle();
    }
    void clickDelete() {
        QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
        waitIdle();
    }

    // The bottom buttons that show, by their object names.
    QStringList shownButtons() const {
        QStringList names;
        for (QToolButton* b : {m_page->newButton(), m_page->modifyButton(), m_page->deleteButton(),
                               m_page->saveButton()}) {
            if (b->isVisibleTo(m_page.get())) {
                names << b->objectName();
            }
        }
        return names;
    }
    // Clicks "new" (or, while the button is hidden in the editing state, asks for a new scheme
    // as the page's slot) and types the name into the name dialog, as a person does.
    void newScheme(const QString& name) {
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CInputDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                return;
            }
            answer.stop();
            QLineEdit* field = dialog->findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            field->selectAll();
            QTest::keyClicks(field, name);
            dialog->accept();
        });
        answer.start();
        if (m_page->newButton()->isVisibleTo(m_page.get())) {
            QTest::mouseClick(m_page->newButton(), Qt::LeftButton);
        } else {
            m_page->onNewScheme();
        }
        // The save question's "OK" uploads.
        waitIdle();
    }
    QStringList schemes() const {
        QStringList names;
        for (int i = 0; i < m_page->schemeBox()->count(); ++i) {
            names << m_page->schemeBox()->itemText(i);
        }
        return names;
    }
    size_t saves() const { return m_platform->Cms().Log().Count(CYQOP_cuSaveData); }
    // The names of the pre-programs the server holds.
    QStringList uploadedNames() const {
        CXmlDecoderPreProgramManager uploaded;
        uploaded.loadFromString(m_platform->Cms().DataBlock("1-nvrscreenLayout.xml").c_str());
        QStringList names;
        for (PreProgram* p : uploaded.programs()) {
            names << p->name;
        }
        return names;
    }

    // Where the decoder's item shows in the view's viewport: its centre.
    QPoint onWall(const QString& id) const {
        CDecoderItem* item = m_page->scene()->decoderItem(id);
        EXPECT_NE(item, nullptr) << id.toStdString();
        if (!item) {
            return QPoint();
        }
        const QRect shown = m_page->view()->mapFromScene(item->sceneBoundingRect()).boundingRect();
        EXPECT_TRUE(m_page->view()->viewport()->rect().contains(shown)) << id.toStdString();
        return shown.center();
    }
    // The decoder's row in the decoder tree, opened in the drawer and expanded into view: its
    // centre in the viewport.
    QPoint onTree(const QString& id) const {
        CMyFilterTreeView* tree = m_page->decoderTree();
        if (!tree->isVisible()) {
            auto* drawer = m_page->findChild<CDrawerBox*>(QStringLiteral("m_drawer"));
            EXPECT_NE(drawer, nullptr);
            if (drawer) {
                QTest::mouseClick(drawer->items().value(0), Qt::LeftButton);
            }
            EXPECT_TRUE(sendral::test::QtWaitUntil([&] { return tree->isVisible(); }));
        }
        const QModelIndex row = rowOf(tree->model(), id);
        EXPECT_TRUE(row.isValid()) << id.toStdString();
        tree->expandAll();
        tree->scrollTo(row);
        return tree->visualRect(row).center();
    }
    // The menu a right click on the decoder's item of the wall (or its tree row) opens.
    QStringList wallMenu(const QString& id, const QString& choose = QString(),
                         QPointer<QMenu>* shown = nullptr) {
        return popupOf(
            [&] {
                QTest::mouseClick(m_page->view()->viewport(), Qt::RightButton, Qt::NoModifier,
                                  onWall(id));
            },
            choose, shown);
    }
    QStringList treeMenu(const QString& id, const QString& choose = QString(),
                         QPointer<QMenu>* shown = nullptr) {
        return popupOf(
            [&] {
                QTest::mouseClick(m_page->decoderTree()->viewport(), Qt::RightButton,
                                  Qt::NoModifier, onTree(id));
            },
            choose, shown);
    }

    std::unique_ptr<CDecCofingPanel> m_page;
};
