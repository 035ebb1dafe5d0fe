// The decoder configuration page as the operator uses it, against the real SDK and the simulated
// platform: which buttons show in each state, new schemes and the save question, and the
// uploads of save and delete with their reports.

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "client/services/tour/DecoderPreProgram.h"
#include "client/tour/DecCofingPanel.h"
#include "client/widgets/InputDialog.h"
#include "sdk/core/bus/Clock.h"
#include "sdk/include/Sendral.h"
#include "tests/client/tour/DecoderPageFixture.h"

namespace {

using sendral::test::QtWaitUntil;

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
            EXPECT_TRUE(QtWaitUntil([] { return P_Client_GetDataInfo(6, nullptr, 0) > 0; }));
        }
        m_page = std::make_unique<CDecCofingPanel>(nullptr);
        m_page->resize(1000, 700);
        m_page->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_page.get()));
        return m_page.get();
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

    std::unique_ptr<CDecCofingPanel> m_page;
};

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
        m_page.reset();
        CClient::instance()->preProgramManager()->clear();
        m_page = std::make_unique<CDecCofingPanel>(nullptr);
        m_page->show();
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

TEST_F(DecoderConfigPageTest, DeletingTheLastSchemeUploadsAnEmptyDocumentAndLeavesOnlyNew) {
    openPage(
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"wall\" used=\"1\" /><GLOBAL index=\"2\" />"
        "</PPRPROGRAM>");
    EXPECT_EQ(schemes(), QStringList{QStringLiteral("wall")});
    EXPECT_EQ(shownButtons(),
              (QStringList{QStringLiteral("m_btnNew"), QStringLiteral("m_btnModify"),
                           QStringLiteral("m_btnDelete")}));
    const size_t before = saves();
    QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(saves(), before + 1);
    EXPECT_TRUE(uploadedNames().isEmpty());
    EXPECT_NE(m_platform->Cms().DataBlock("1-nvrscreenLayout.xml").find("PPRPROGRAM"),
              std::string::npos);
    EXPECT_EQ(shownButtons(), QStringList{QStringLiteral("m_btnNew")});
    EXPECT_EQ(m_page->currentScheme(), nullptr);
    EXPECT_TRUE(m_boxes.isEmpty()) << "a delete that uploads reports nothing";
}

// A save answered too late and a delete the server refuses each show one failure box with the
// code; the store keeps the edits and the page returns to the view state.
TEST_F(DecoderConfigPageTest, FailedSaveAndDeleteShowTheirBoxWithTheCode) {
    openPage(
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"1\" /><PROGRAM id=\"2\" name=\"b\" "
        "used=\"0\" /><GLOBAL index=\"3\" /></PPRPROGRAM>");
    Timeouts().dataSaveMs = 200;
    QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
    m_platform->Cms().DelayAnswers(CYQOP_cuSaveData, CSimServer::kHoldForever);
    QTest::mouseClick(m_page->saveButton(), Qt::LeftButton);
    m_platform->Cms().ReleaseAnswers(CYQOP_cuSaveData);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Critical);
    EXPECT_EQ(m_boxes[0].parent, nullptr);
    EXPECT_EQ(m_boxes[0].title, ui("System.Prompt"));
    EXPECT_EQ(m_boxes[0].text, ui("Tip.Upload Failed!") + QStringLiteral("error:-408"));
    EXPECT_FALSE(m_page->isEditing());

    m_boxes.clear();
    m_platform->Cms().RefuseNext(CYQOP_cuSaveData, 500);
    QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].text.startsWith(ui("Tip.Upload Failed!") + QStringLiteral("error:-")))
        << m_boxes[0].text.toStdString();
    EXPECT_EQ(schemes(), QStringList{QStringLiteral("b")});
}

// After a read stopped by a missing number, neither save nor delete sends the block (it would
// delete the unread schemes on the server); both report the read's code.
TEST_F(DecoderConfigPageTest, IncompleteReadIsNeverUploaded) {
    openPage(
        "<PPRPROGRAM><PROGRAM id=\"1\" name=\"a\" used=\"1\" /><PROGRAM name=\"b\" "
        "used=\"0\" /><PROGRAM id=\"3\" name=\"c\" used=\"0\" /><GLOBAL index=\"4\" />"
        "</PPRPROGRAM>");
    ASSERT_EQ(CClient::instance()->preProgramManager()->incompleteCode(), -401);
    const size_t before = saves();
    QTest::mouseClick(m_page->modifyButton(), Qt::LeftButton);
    QTest::mouseClick(m_page->saveButton(), Qt::LeftButton);
    QTest::mouseClick(m_page->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(saves(), before);
    ASSERT_EQ(m_boxes.size(), 2);
    for (const ModalBoxRequest& box : m_boxes) {
        EXPECT_EQ(box.text, ui("Tip.Upload Failed!") + QStringLiteral("error:-401"));
    }
}

}  // namespace
