#pragma once
// The tour editor as the operator meets it: logged in to the simulated platform through the real
// SDK, the editor shown beside (when a test wants it) the live page, and the ways a person
// works it (the list's rows and inline editor, the window count box, the tabs, the device tree,
// the stay spin boxes, the close icons and the save buttons).

#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>

#include <memory>

#include "client/controller/ProjectCommandHandler.h"
#include "client/tour/TourPlanTable.h"
#include "client/tour/TourTaskList.h"
#include "client/tour/TourTaskManagePanel.h"
#include "client/widgets/DeviceTreeView.h"
#include "common/xml/MonitorScheme.h"
#include "tests/client/live/LivePageFixture.h"

class TourPageTest : public LivePageTest {
protected:
    void TearDown() override {
        m_editor.reset();
        CProcessMonitorProject* runner = CProjectCommandHandler::instance()->monitorProject();
        runner->stopProject();
        runner->setClock(nullptr);
        runner->setPassInterval(CProcessMonitorProject::kDefaultPassIntervalMs);
        CPlayWndManager::instance()->runningPlanName.clear();
        LivePageTest::TearDown();
    }

    // The editor shown (logged in first when the live page is not open).
    CTourTaskManagePanel* openEditor() {
        if (!m_client) {
            m_client = loggedIn();
        }
        m_editor = std::make_unique<CTourTaskManagePanel>(nullptr);
        m_editor->resize(1400, 600);
        m_editor->show();
        EXPECT_TRUE(sendral::test::WaitExposed(m_editor.get()));
        // The first show reads the monitor scheme from the server.
        waitIdle();
        return m_editor.get();
    }
    // The editor's read or save of the monitor scheme answered, and the operator was told.
    void waitIdle() {
        EXPECT_TRUE(sendral::test::QtWaitUntil([&] { return !m_editor || !m_editor->working(); }));
    }
    CTourTaskList* list() const { return m_editor->taskList(); }

    static QRect cellRect(QTreeWidget* view, QTreeWidgetItem* item, int column) {
        const QRect row = view->visualItemRect(item);
        const int x = view->header()->sectionViewportPosition(column);
        return QRect(x, row.top(), view->header()->sectionSize(column), row.height());
    }
    void clickCell(QTreeWidget* view, QTreeWidgetItem* item, int column) {
        view->scrollToItem(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          cellRect(view, item, column).center());
    }
    void doubleClickCell(QTreeWidget* view, QTreeWidgetItem* item, int column) {
        clickCell(view, item, column);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                           cellRect(view, item, column).center());
    }

    // A new task: the new-plan row double-clicked; its name editor is open.
    QTreeWidgetItem* newTask() {
        doubleClickCell(list(), list()->newPlanRow(), 0);
        // The new row stands in front of the new-plan row.
        return list()->topLevelItem(list()->topLevelItemCount() - 2);
    }
    // The open name editor (closed ones linger until deleted later, hidden), or null.
    QLineEdit* openNameEditor() const {
        for (QLineEdit* editor : list()->findChildren<QLineEdit*>()) {
            if (editor->isVisible()) {
                return editor;
            }
        }
        return nullptr;
    }
    // Types the name into the open editor and presses Enter.
    void typeName(const QString& name) {
        QLineEdit* editor = openNameEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        bool latin = true;
        for (QChar c : name) {
            latin = latin && c.unicode() < 0x80;
        }
        if (latin) {
            QTest::keyClicks(editor, name);
        } else {
            // Chinese text arrives from an input method, committed at once.
            QInputMethodEvent typed;
            typed.setCommitString(name);
            QCoreApplication::sendEvent(editor, &typed);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        // The view hears of the finished edit through a queued call.
        QCoreApplication::sendPostedEvents(nullptr, 0);
    }
    // Renames the row through its inline editor (a double click opens it).
    void rename(QTreeWidgetItem* row, const QString& name) {
        doubleClickCell(list(), row, 0);
        typeName(name);
    }
    QTreeWidgetItem* taskRow(const QString& name) const {
        for (int r = 0; r < list()->topLevelItemCount(); ++r) {
            if (list()->taskOf(list()->topLevelItem(r)) && list()->topLevelItem(r)->text(0) == name)
                return list()->topLevelItem(r);
        }
        return nullptr;
    }
    void selectTask(const QString& name) {
        QTreeWidgetItem* row = taskRow(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        clickCell(list(), row, 0);
    }

    // Steps the combo box with the arrow keys to the item of that text.
    static void choose(QComboBox* box, const QString& text) {
        const int target = box->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        for (int guard = 0; box->currentIndex() != target && guard < 32; ++guard) {
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        }
    }
    void chooseWindowCount(int count) {
        choose(m_editor->windowCountBox(), QString::number(count));
    }
    // Types a value into the spin box (everything selected first) and presses Enter.
    static void typeValue(QSpinBox* spin, int value) {
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QString::number(value));
        QTest::keyClick(spin, Qt::Key_Enter);
    }
    void setStay(int hours, int minutes, int seconds) {
        typeValue(m_editor->hourSpin(), hours);
        typeValue(m_editor->minuteSpin(), minutes);
        typeValue(m_editor->secondSpin(), seconds);
    }
    void clickTab(int tab) {
        QTabBar* tabs = m_editor->windowTabs();
        ASSERT_TRUE(tabs->rect().contains(tabs->tabRect(tab).center())) << "tab " << tab;
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
    }

    // The device tree's row of that id (searched through every row), or invalid.
    QModelIndex deviceRow(const QString& id, const QModelIndex& parent = QModelIndex()) const {
        QAbstractItemModel* model = m_editor->deviceTree()->model();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            if (index.data(itemrole::NodeId).toString() == id) {
                return index;
            }
            const QModelIndex below = deviceRow(id, index);
            if (below.isValid()) {
                return below;
            }
        }
        return QModelIndex();
    }
    void doubleClickDevice(const QString& id) {
        CMyFilterTreeView* tree = m_editor->deviceTree();
        const QModelIndex index = deviceRow(id);
        ASSERT_TRUE(index.isValid()) << id.toStdString();
        tree->expandParent(index);
        tree->scrollTo(index);
        const QPoint at = tree->visualRect(index).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // The window's entries of the current task as "id/stream/stay".
    QStringList entries(int window) const {
        QStringList out;
        MonitorWindow* w =
            m_editor->currentTask() ? m_editor->currentTask()->GetWindow(window) : nullptr;
        for (MonitorChannel* c = w ? w->GetFirstChannel() : nullptr; c; c = w->GetNextChannel()) {
            out << QStringLiteral("%1/%2/%3")
                       .arg(QLatin1String(c->id))
                       .arg(c->subStream)
                       .arg(c->timeSpan);
        }
        return out;
    }
    // The texts of a row, columns 0 to 4, joined by "|".
    static QString rowText(QTreeWidgetItem* row) {
        QStringList cells;
        for (int c = 0; c < 5; ++c) {
            cells << row->text(c);
        }
        return cells.join(QLatin1Char('|'));
    }
    // The saves as the operator presses them, waiting until the server answered.
    void clickSaveCurrent() {
        QTest::mouseClick(m_editor->saveCurrentButton(), Qt::LeftButton);
        waitIdle();
    }
    void clickSaveAll() {
        QTest::mouseClick(m_editor->saveAllButton(), Qt::LeftButton);
        waitIdle();
    }

    // The monitor scheme the simulated CMS holds (block 1), parsed.
    std::unique_ptr<XMLMonitorSchemeParser> storedScheme() const {
        auto scheme = std::make_unique<XMLMonitorSchemeParser>();
        const std::string text = m_platform->Cms().UserData();
        EXPECT_EQ(scheme->Parse(text.c_str()), 0) << text;
        return scheme;
    }
    QString lastBoxText() const { return m_boxes.isEmpty() ? QString() : m_boxes.last().text; }

    std::unique_ptr<CTourTaskManagePanel> m_editor;
};
