// The alarm configuration page on a real X server (Xvfb), logged in to the simulated platform
// through the real SDK: a device's schedule rows with the linkage editor open under the first,
// read back from the screen and checked for structure (the rows and their drawn names and
// lines, the choices' texts, the editor right under its row with its policy table). The
// screenshot is kept as a test artefact.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <memory>

#include "tests/client/alarm/AlarmConfigFixture.h"
#include "tests/client/alarm/SkinTestSupport.h"
#include "tests/support/TextInk.h"

namespace {

using alarmconfigtest::AlarmConfigTest;
using sendral::test::QtWaitUntil;

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Colours in a rectangle of the shot, every pixel.
int colourCount(const QImage& shot, const QRect& area) {
    QSet<QRgb> colours;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            colours.insert(shot.pixel(x, y));
        }
    }
    return colours.size();
}

class AlarmConfigOnScreenTest : public AlarmConfigTest {};

TEST_F(AlarmConfigOnScreenTest, ScheduleRowsWithTheLinkageEditorOpen) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    openPage();
    m_page->move(0, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return m_page->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    pressDevice("car-1");
    pressScheduleRow("car-1-1");
    CAlarmLinkPanel* editor = linkPanel();
    ASSERT_TRUE(QtWaitUntil([&] { return editor->isVisible(); }));
    addCamera("van-1-2");
    CAlarmDefinedPanel* panel = m_page->schedulePanel();
    panel->verticalScrollBar()->setValue(0);
    panel->horizontalScrollBar()->setValue(0);
    const QList<CAlarmChnlDefinedUint*> rows = panel->rows();
    ASSERT_EQ(rows.size(), 3);
    QTableWidget* table = editor->policyTable();
    ASSERT_EQ(table->rowCount(), 2);

    QImage shot;
    const QRect firstName(onScreen(rows[0]).topLeft() + QPoint(18, 2), QSize(82, 20));
    const bool drawn = QtWaitUntil([&] {
        shot = m_page->screen()->grabWindow(0, 0, 0, m_page->width(), m_page->height()).toImage();
        return colourCount(shot, firstName) > 2;
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/alarm_config.png"));
    ASSERT_TRUE(drawn) << "the first row's name is drawn";
    EXPECT_EQ(shot.size(), QSize(1000, 700));

    // The device column at the left, the schedule panel to its right.
    EXPECT_EQ(m_page->deviceTree()->width(), 180);
    EXPECT_GT(onScreen(panel).left(), onScreen(m_page->deviceTree()).right());

    // The first row, then the editor right under it, then the other two rows; all of one width.
    const QRect first = onScreen(rows[0]);
    const QRect open = onScreen(editor);
    EXPECT_EQ(open.top(), first.bottom() + 1);
    EXPECT_EQ(open.left(), first.left());
    EXPECT_LE(open.width(), first.width());
    EXPECT_EQ(onScreen(rows[1]).top(), open.bottom() + 1);
    EXPECT_EQ(onScreen(rows[2]).top(), onScreen(rows[1]).bottom() + 1);
    EXPECT_EQ(onScreen(rows[1]).height(), first.height());
    EXPECT_GE(first.height(), 24);

    // Each row's bottom line in the darker grey, its name drawn in the name column.
    for (int i : {0, 1}) {
        const QRect r = onScreen(rows[i]);
        EXPECT_EQ(QColor(shot.pixel(r.left() + 5, r.bottom())), QColor(153, 153, 153)) << i;
        const QRect name(r.topLeft() + QPoint(18, 2), QSize(82, r.height() - 4));
        EXPECT_GT(colourCount(shot, name), 2) << i;
    }

    // The choices: four units on a camera row, one on the input row, each naming its choice.
    EXPECT_EQ(rows[0]->kinds().size(), 4);
    EXPECT_EQ(rows[2]->kinds().size(), 1);
    EXPECT_EQ(rows[0]->unit(3)->comboBox()->currentText(), ui("Alarm.DayTime"));
    EXPECT_EQ(rows[1]->unit(3)->comboBox()->currentText(), ui("Alarm.NoDefined"));
    EXPECT_EQ(rows[2]->unit(2)->comboBox()->currentText(), ui("Alarm.Night"));
    EXPECT_EQ(rows[0]->unit(3)->label()->text(), ui("Alarm.Motion Detect") + ":");
    for (CAlarmDefinedUnit* u : {rows[0]->unit(3), rows[0]->unit(1), rows[2]->unit(2)}) {
        const QRect combo = onScreen(u->comboBox());
        EXPECT_GT(combo.left(), first.left() + 90) << "right of the name";
        EXPECT_GT(colourCount(shot, combo.adjusted(2, 2, -20, -2)), 2) << "choice text drawn";
        EXPECT_GT(colourCount(shot, onScreen(u->label())), 2) << "label drawn";
    }

    // Every kind and choice keeps room for its whole text.
    for (CAlarmChnlDefinedUint* row : rows) {
        for (int kind : row->kinds()) {
            CAlarmDefinedUnit* u = row->unit(kind);
            EXPECT_GE(u->label()->width(), u->label()->sizeHint().width())
                << u->label()->text().toStdString();
            EXPECT_GE(u->comboBox()->width(), u->comboBox()->sizeHint().width());
        }
    }

    // The editor's policy table: header texts, one row a policy, the camera ids drawn.
    QHeaderView* header = table->horizontalHeader();
    EXPECT_EQ(table->horizontalHeaderItem(CAlarmLinkPanel::CameraIdColumn)->text(),
              ui("Alarm.CameraID"));
    EXPECT_EQ(table->horizontalHeaderItem(CAlarmLinkPanel::WindowColumn)->text(), ui("Alarm.Wnd"));
    EXPECT_EQ(header->sectionSize(CAlarmLinkPanel::CameraIdColumn), 140);
    EXPECT_EQ(header->sectionSize(CAlarmLinkPanel::CameraNameColumn), 180);
    EXPECT_GT(colourCount(shot, onScreen(header).adjusted(2, 2, -2, -2)), 2);
    const QStringList cameras{"van-1-1", "van-1-2"};
    const QStringList windows{"1", "2"};
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(table->item(r, CAlarmLinkPanel::CameraIdColumn)->text(), cameras[r]);
        EXPECT_EQ(table->item(r, CAlarmLinkPanel::WindowColumn)->text(), windows[r]);
        const QRect cell = table->visualItemRect(table->item(r, CAlarmLinkPanel::CameraIdColumn))
                               .translated(table->viewport()->mapToGlobal(QPoint(0, 0)));
        EXPECT_TRUE(open.contains(cell)) << r;
        EXPECT_GT(colourCount(shot, cell.adjusted(2, 2, -2, -2)), 2) << "id drawn " << r;
    }
}

// In the program's dark skin the linkage editor's camera tree reads: every online name against
// its background, none cut short by the tree's width.
TEST_F(AlarmConfigOnScreenTest, LinkageTreeReadsInTheSkin) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    const QString sheet = alarmskin::defaultSkinSheet();
    ASSERT_FALSE(sheet.isEmpty());
    // On the application before the page is made, as the program applies it.
    qApp->setStyleSheet(sheet);
    const std::unique_ptr<QObject, void (*)(QObject*)> unsheet(
        qApp, [](QObject*) { qApp->setStyleSheet(QString()); });
    openPage();
    m_page->move(0, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return m_page->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    pressDevice("car-1");
    pressScheduleRow("car-1-1");
    CAlarmLinkPanel* editor = linkPanel();
    ASSERT_TRUE(QtWaitUntil([&] { return editor->isVisible(); }));
    CMyFilterTreeView* tree = editor->deviceTree();
    tree->expandAll();
    QModelIndexList rows;
    // The online devices and channels: drawn in the skin's text colour.
    for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
        const bool shown = tree->viewport()->rect().contains(tree->visualRect(i));
        if (shown && i.data(Qt::ForegroundRole).value<QBrush>().color() == skinTextColor()) {
            rows << i;
        }
    }
    ASSERT_GE(rows.size(), 2);
    QImage shot;
    auto weakest = [&] {
        double least = 21;
        for (const QModelIndex& row : rows) {
            const QRect r = tree->visualRect(row).translated(tree->viewport()->mapToGlobal({}));
            least = std::min(least, sendral::test::inkContrast(shot, r.adjusted(18, 1, 0, -1)));
        }
        return least;
    };
    EXPECT_TRUE(QtWaitUntil([&] {
        shot = m_page->screen()->grabWindow(0, 0, 0, m_page->width(), m_page->height()).toImage();
        return weakest() >= 4.5;
    })) << "weakest name contrast "
        << weakest();
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/alarm_linkage_skin.png"));
    for (const QModelIndex& row : rows) {
        const QString name = row.data().toString();
        EXPECT_GE(tree->visualRect(row).width(), tree->fontMetrics().horizontalAdvance(name))
            << name.toStdString();
    }

    // The schedule rows keep their kinds and choices whole in the skin's font and padding.
    for (CAlarmChnlDefinedUint* row : m_page->schedulePanel()->rows()) {
        for (int kind : row->kinds()) {
            CAlarmDefinedUnit* u = row->unit(kind);
            const std::string text = u->label()->text().toStdString();
            EXPECT_GE(u->label()->width(), u->label()->sizeHint().width()) << text;
            EXPECT_GE(u->comboBox()->width(), u->comboBox()->sizeHint().width()) << text;
            EXPECT_LE(onScreen(u->label()).right(), onScreen(u->comboBox()).left()) << text;
        }
    }

    // The rest of the editor reads as well: its alarm type, and the policy rows (the plain row
    // and the alternate one, their ids and their delete buttons).
    addCamera("van-1-2");
    QTableWidget* table = editor->policyTable();
    ASSERT_EQ(table->rowCount(), 2);
    QVector<QRect> texts;
    for (const char* name : {"m_lbAlarmType", "m_cmbAlarmType"}) {
        const QWidget* w = editor->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        texts << onScreen(w).adjusted(1, 1, -1, -1);
    }
    for (int r = 0; r < table->rowCount(); ++r) {
        texts << table->visualItemRect(table->item(r, CAlarmLinkPanel::CameraIdColumn))
                     .translated(table->viewport()->mapToGlobal({}))
                     .adjusted(1, 1, -1, -1);
        texts << onScreen(table->cellWidget(r, CAlarmLinkPanel::DeleteColumn));
    }
    auto weakestText = [&] {
        double least = 21;
        for (const QRect& r : texts) {
            least = std::min(least, sendral::test::inkContrast(shot, r));
        }
        return least;
    };
    EXPECT_TRUE(QtWaitUntil([&] {
        shot = m_page->screen()->grabWindow(0, 0, 0, m_page->width(), m_page->height()).toImage();
        return weakestText() >= 4.5;
    })) << "weakest editor text contrast "
        << weakestText();
    EXPECT_TRUE(shot.save(folder + "/alarm_linkage_policies_skin.png"));
}

// The linkage editor under a row wider than the panel: its camera tree lies inside what the panel
// shows, every name drawn whole there, and the double click that adds a camera leaves the panel
// where it was, not scrolled sideways.
TEST_F(AlarmConfigOnScreenTest, TheLinkageTreeShowsItsNamesInsideThePanel) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    // In the program's skin, in which the tree's names read.
    qApp->setStyleSheet(alarmskin::defaultSkinSheet());
    const std::unique_ptr<QObject, void (*)(QObject*)> unsheet(
        qApp, [](QObject*) { qApp->setStyleSheet(QString()); });
    openPage();
    m_page->move(0, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return m_page->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    pressDevice("car-1");
    pressScheduleRow("car-1-1");
    CAlarmLinkPanel* editor = linkPanel();
    ASSERT_TRUE(QtWaitUntil([&] { return editor->isVisible(); }));
    CAlarmDefinedPanel* panel = m_page->schedulePanel();
    panel->horizontalScrollBar()->setValue(0);
    ASSERT_GT(panel->horizontalScrollBar()->maximum(), 0) << "the rows are wider than the panel";
    CMyFilterTreeView* tree = editor->deviceTree();
    tree->expandAll();
    ASSERT_TRUE(QtWaitUntil([&] { return tree->viewport()->height() > 0; }));
    const QRect shows = onScreen(panel->viewport());
    EXPECT_TRUE(shows.contains(onScreen(tree)))
        << "tree at " << onScreen(tree).x() << ".." << onScreen(tree).right()
        << ", the panel shows " << shows.x() << ".." << shows.right();

    // The double click, where the camera's row is on the screen.
    const QModelIndex camera = alarmconfigtest::findRow(tree, QStringLiteral("van-1-2"));
    ASSERT_TRUE(camera.isValid());
    tree->scrollTo(camera);
    const int policies = editor->policyTable()->rowCount();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                       tree->visualRect(camera).center());
    ASSERT_TRUE(QtWaitUntil([&] { return editor->policyTable()->rowCount() == policies + 1; }));
    EXPECT_EQ(panel->horizontalScrollBar()->value(), 0) << "the panel keeps its place";

    QModelIndexList rows;
    for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
        if (tree->viewport()->rect().contains(tree->visualRect(i))) {
            rows << i;
        }
    }
    ASSERT_GE(rows.size(), 4);
    QImage shot;
    const auto inkOf = [&](const QModelIndex& row) {
        const QRect r = tree->visualRect(row).translated(tree->viewport()->mapToGlobal({}));
        return sendral::test::inkBounds(shot, r.intersected(shows));
    };
    EXPECT_TRUE(QtWaitUntil([&] {
        shot = m_page->screen()->grabWindow(0, 0, 0, m_page->width(), m_page->height()).toImage();
        return !inkOf(rows.last()).isEmpty();
    }));
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/alarm_linkage_tree_inside.png"));
    for (const QModelIndex& row : rows) {
        const QString name = row.data().toString();
        const QRect ink = inkOf(row);
        EXPECT_GE(ink.width(), sendral::test::wholeTextInk(tree->font(), name).width())
            << name.toStdString();
        EXPECT_LT(ink.right(), shows.right() - 1) << name.toStdString() << " not cut by the panel";
    }
}

}  // namespace
