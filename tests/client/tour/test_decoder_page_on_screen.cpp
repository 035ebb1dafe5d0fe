// The decoder page and a decoder's output box on a real X server (Xvfb), against the real SDK
// and the simulated platform: three decoders on the wall (one offline) and the box of the first
// with two outputs playing, read back from the screen and checked for structure (the wall's
// rectangles where the scheme puts them, their colours and names, the test pattern in the
// playing windows, the box's title and bars). The screenshot is kept as a test artefact.
#include <QDir>
#include <QDrag>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSet>

#include <functional>

#include "client/wall/VideoWindow.h"
#include "client/widgets/TitleBar.h"
#include "tests/client/controller/ClipBars.h"
#include "tests/client/tour/DecoderConfigPageFixture.h"
#include "tests/platform/players/PlayerTestSupport.h"
#include "tests/support/QtSteps.h"
#include "tests/support/TextInk.h"
#include "tests/support/XTestPointer.h"

namespace {

using sendral::test::QtSteps;
using sendral::test::QtWaitUntil;

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Colours in a rectangle of the shot, every second pixel.
int colourCount(const QImage& shot, const QRect& area) {
    QSet<QRgb> colours;
    for (int y = area.top(); y < area.bottom(); y += 2) {
        for (int x = area.left(); x < area.right(); x += 2) {
            colours.insert(shot.pixel(x, y) & 0xffffff);
        }
    }
    return colours.size();
}

// Pixels of the rectangle (every second one) within a small distance of the colour.
int pixelsNear(const QImage& shot, const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y < area.bottom(); y += 2) {
        for (int x = area.left(); x < area.right(); x += 2) {
            const QRgb p = shot.pixel(x, y);
            if (playertest::Near({qRed(p), qGreen(p), qBlue(p)},
                                 {qRed(colour), qGreen(colour), qBlue(colour)}, 6)) {
                ++count;
            }
        }
    }
    return count;
}

using cliptest::showsBars;

// Counts the events of one type a widget receives.
class EventCount : public QObject {
public:
    EventCount(QWidget* w, QEvent::Type type) : m_type(type) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == m_type ? 1 : 0;
        return false;
    }

private:
    QEvent::Type m_type;
};

class DecoderPageOnScreenTest : public DecoderConfigPageTest {
protected:
    // Where the decoder's item is on the screen, and its coloured inside.
    QRect itemOnScreen(const QString& id) const {
        const CDecoderItem* item = m_page->scene()->decoderItem(id);
        if (!item) {
            return QRect();
        }
        const QRect inView = m_page->view()->mapFromScene(item->sceneBoundingRect()).boundingRect();
        return inView.translated(m_page->view()->viewport()->mapToGlobal(QPoint(0, 0)));
    }
};

TEST_F(DecoderPageOnScreenTest, WallWithAnOfflineDecoderAndAPlayingOutputBox) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    openPage(kThreeDecodersScheme);
    m_page->move(0, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return m_page->mapToGlobal(QPoint(0, 0)) == QPoint(); }));

    // A double click on the first decoder opens its box over the wall; moved beside the page so
    // both show.
    QTest::mouseDClick(m_page->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       onWall(QStringLiteral("dec1-1")));
    CDecoderDisplayBox* box = m_page->outputBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(sendral::test::WaitExposed(box));
    EXPECT_EQ(box->pos(), m_page->view()->mapToGlobal(QPoint(0, 0)));
    box->setPreviewDelayMs(0);
    box->move(1010, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return box->mapToGlobal(QPoint(0, 0)) == QPoint(1010, 0); }));

    // Output 0 takes a camera dropped on it; output 1 is previewed from its window's menu.
    QWidget* target0 = box->wall()->GetWidget(HWND(box->wall()->GetWndHandle(0)))->renderFrame();
    const auto data = dragOf(QStringLiteral("dev2-1-3"));
    {
        const QPoint at = target0->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target0, &enter);
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target0, &drop);
    }
    QWidget* target1 = box->wall()->GetWidget(HWND(box->wall()->GetWndHandle(1)))->renderFrame();
    popupOf(
        [&] {
            QTest::mouseClick(target1, Qt::RightButton, Qt::NoModifier, target1->rect().center());
        },
        ui("Preview"));
    EXPECT_TRUE(m_boxes.isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();

    QScreen* screen = m_page->screen();
    QImage shot;
    const auto frameOf = [&](int index) {
        CVideoWidget* widget = box->wall()->GetWidget(HWND(box->wall()->GetWndHandle(index)));
        return widget ? onScreen(widget->renderFrame()) : QRect();
    };
    const bool drawn = QtWaitUntil([&] {
        shot = screen->grabWindow(0, 0, 0, 1810, 700).toImage();
        return showsBars(shot.copy(frameOf(0))) && showsBars(shot.copy(frameOf(1)));
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/decoder_page.png"));
    ASSERT_TRUE(drawn) << "both outputs show the clip";

    // The wall: each decoder's rectangle where the scheme puts it, filled blue when online and
    // grey when offline, named in white; the view's background around it.
    struct Row {
        const char* id;
        QRect scheme;
        QRgb fill;
    } rows[] = {
        {"dec1-1", QRect(QPoint(640, 400), QPoint(860, 560)), CDecoderItem::stateColor(1)},
        {"dec2-1", QRect(QPoint(890, 400), QPoint(1110, 560)), CDecoderItem::stateColor(1)},
        {"dec3-1", QRect(QPoint(1140, 400), QPoint(1360, 560)), CDecoderItem::stateColor(0)},
    };
    const QRect viewArea = onScreen(m_page->view()->viewport());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const QString id = QLatin1String(row.id);
        const CDecoderItem* item = m_page->scene()->decoderItem(id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->sceneBoundingRect().toRect().topLeft(), row.scheme.topLeft());
        EXPECT_NEAR(item->sceneBoundingRect().width(), row.scheme.width(), 1);
        EXPECT_NEAR(item->sceneBoundingRect().height(), row.scheme.height(), 1);
        EXPECT_EQ(item->title(), QStringLiteral("TV wall ") + id);
        const QRect r = itemOnScreen(id);
        ASSERT_TRUE(viewArea.contains(r));
        // Inside the frame of 6: the fill, a white outline and the name in white.
        const QRect inner = r.adjusted(8, 8, -8, -8);
        const QRect corner(inner.topLeft(), QSize(30, 20));
        EXPECT_EQ(pixelsNear(shot, corner, row.fill), 15 * 10) << "the corner is filled";
        EXPECT_GT(pixelsNear(shot, inner, row.fill), inner.width() * inner.height() / 4 * 8 / 10);
        const QRect nameBand(inner.left(), r.center().y() - 8, inner.width(), 16);
        EXPECT_GT(pixelsNear(shot, nameBand, qRgb(255, 255, 255)), 10) << "the name is drawn";
        const QRect outside(r.left() - 4, r.top() - 12, r.width() + 8, 8);
        EXPECT_EQ(pixelsNear(shot, outside, row.fill), 0) << "nothing drawn above the item";
    }
    EXPECT_EQ(m_page->schemeBox()->currentText(), QStringLiteral("wall"));
    EXPECT_FALSE(m_page->saveButton()->isVisible());
    for (QToolButton* button :
         {m_page->newButton(), m_page->modifyButton(), m_page->deleteButton()}) {
        const QRect r = onScreen(button);
        EXPECT_EQ(r.size(), QSize(100, 24));
        EXPECT_GT(r.top(), viewArea.bottom());
        EXPECT_GT(colourCount(shot, r.adjusted(2, 2, -2, -2)), 2) << "its text is drawn";
    }

    // The box: 800 x 600 with its title bar on top, eight windows for six outputs, the split
    // bar and the sync box under them.
    EXPECT_EQ(onScreen(box), QRect(1010, 0, 800, 600));
    const CDialogTitle* title = box->titleBar();
    // Inside the black border of 1 and the margin of 1.
    EXPECT_EQ(onScreen(title), QRect(1012, 2, 796, 20));
    EXPECT_EQ(title->title(), ui("Title.Decoder") + QStringLiteral("-TV wall dec1-1"));
    EXPECT_EQ(box->wall()->GetPage(0)->shownCount(), 8);
    const QRect wallArea = onScreen(box->wall());
    EXPECT_EQ(wallArea.top(), 22);
    for (QWidget* under :
         {static_cast<QWidget*>(box->splitBar()), static_cast<QWidget*>(box->syncBox())}) {
        EXPECT_GT(onScreen(under).top(), wallArea.bottom());
        EXPECT_LE(onScreen(under).bottom(), 599);
    }
    EXPECT_EQ(box->syncBox()->text(), ui("Decoder.SyncWndMode"));
    EXPECT_GT(colourCount(shot, onScreen(box->syncBox())), 4) << "its text is drawn";
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const QRect frame = frameOf(i);
        ASSERT_TRUE(wallArea.contains(frame));
        if (i < 2) {
            // The decoded picture, not a flat colour.
            EXPECT_GT(colourCount(shot, frame), 7);
        } else {
            EXPECT_FALSE(showsBars(shot.copy(frame)));
            EXPECT_LE(colourCount(shot, frame.adjusted(4, 4, -4, -4)), 3) << "an idle window";
        }
    }
}

// A person drags the decoder from the decoder tree onto the wall of a new scheme, the pointer
// driven through the X server (the drag and its drop go through the window system's protocol):
// the decoder is on the wall where it was let go, and the tree keeps its row.
TEST_F(DecoderPageOnScreenTest, DecoderDraggedFromTheTreeOntoTheWallIsAdded) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    sendral::test::XTestPointer pointer;
    ASSERT_TRUE(pointer.connected());
    openPage();
    newScheme(QStringLiteral("Hall"));
    ASSERT_TRUE(m_page->isEditing());
    const QString decoder = QStringLiteral("dec1-1");
    ASSERT_EQ(m_page->scene()->decoderItem(decoder), nullptr);
    CMyFilterTreeView* tree = m_page->decoderTree();
    const QPoint from = tree->viewport()->mapToGlobal(onTree(decoder));
    QWidget* wallArea = m_page->view()->viewport();
    const QPoint to = wallArea->mapToGlobal(wallArea->rect().center());
    EventCount moves(wallArea, QEvent::DragMove);
    EventCount treePresses(tree->viewport(), QEvent::MouseButtonPress);
    EventCount treeMoves(tree->viewport(), QEvent::MouseMove);
    // The tree starts a drag at the second move with the button held (the first readies it):
    // each move waits for the one before, as the window system merges moves still queued.
    QtSteps steps({
        {"over the row", {}, [&] { pointer.moveTo(from.x(), from.y()); }},
        {"pressed", {}, [&] { pointer.press(); }},
        {"the row taken",
         [&] {
             return treePresses.count > 0 &&
                    tree->currentIndex().data(itemrole::NodeId).toString() == decoder;
         },
         [&] {
             treeMoves.count = 0;
             pointer.moveTo(from.x() + 8, from.y() + 4);
         }},
        {"moved on", [&] { return treeMoves.count > 0; },
         [&] { pointer.moveTo(from.x() + 24, from.y() + 8); }},
        {"the drag runs", [&] { return tree->findChild<QDrag*>() != nullptr; },
         [&] { pointer.moveTo((from.x() + to.x()) / 2, (from.y() + to.y()) / 2); }},
        {"over the wall", {}, [&] { pointer.moveTo(to.x(), to.y()); }},
        {"moved over the wall", [&] { return moves.count > 0; },
         [&] { pointer.moveTo(to.x() + 4, to.y() + 2); }},
        {"let go", [&] { return moves.count > 1; }, [&] { pointer.release(); }},
    });
    ASSERT_TRUE(steps.finish()) << "stuck at: " << steps.stuck();
    EXPECT_TRUE(QtWaitUntil([&] { return m_page->scene()->decoderItem(decoder) != nullptr; }))
        << "the dropped decoder is on the wall";
    EXPECT_TRUE(rowOf(tree->model(), decoder).isValid()) << "the tree keeps its row";
}

}  // namespace

namespace {

// The sample organisation with its decoders named alike, apart only at the end of their names.
class LongDecoderNamesOnScreenTest : public DecoderPageOnScreenTest {
protected:
    std::string organisationText() const override {
        std::string text = DecoderPageOnScreenTest::organisationText();
        for (const std::string id : {"dec1-1", "dec2-1", "dec3-1"}) {
            const std::string was = "title=\"TV wall " + id + "\"";
            const size_t at = text.find(was);
            if (at != std::string::npos) {
                text.replace(at, was.size(), "title=\"TV wall of the northern depot " + id + "\"");
            }
        }
        return text;
    }
};

}  // namespace

// Two decoders whose long names differ only at their ends are told apart on the wall: each
// name is cut in the middle with "…", and the two drawn names differ on the screen.
TEST_F(LongDecoderNamesOnScreenTest, DecodersNamedAlikeAreToldApartOnTheWall) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    openPage(kThreeDecodersScheme);
    m_page->move(0, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return m_page->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    const QString ids[] = {QStringLiteral("dec1-1"), QStringLiteral("dec2-1")};
    QRect names[2];
    for (int i = 0; i < 2; ++i) {
        const CDecoderItem* item = m_page->scene()->decoderItem(ids[i]);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->title(), QStringLiteral("TV wall of the northern depot ") + ids[i]);
        EXPECT_TRUE(item->shownTitle().contains(QChar(0x2026))) << item->shownTitle().toStdString();
        const QRect r = itemOnScreen(ids[i]);
        names[i] = QRect(r.left() + 8, r.center().y() - 10, r.width() - 16, 20);
    }
    ASSERT_EQ(names[0].size(), names[1].size());
    QImage shot;
    const bool drawn = QtWaitUntil([&] {
        shot = m_page->screen()->grabWindow(0, 0, 0, 1000, 700).toImage();
        return pixelsNear(shot, names[0], qRgb(255, 255, 255)) > 10 &&
               pixelsNear(shot, names[1], qRgb(255, 255, 255)) > 10;
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/decoder_names_alike.png"));
    ASSERT_TRUE(drawn) << "both names are drawn";
    EXPECT_TRUE(shot.copy(names[0]) != shot.copy(names[1])) << "the two names read the same";
}

// The camera tree is narrower than the names of a bus's cameras ("Bus 101 cam 1" to 4), which
// differ only at their ends: on the screen each row's name ends before the tree's edge (cut with
// "…", not by the edge), and the four rows read apart.
TEST_F(DecoderPageOnScreenTest, CameraRowsCutAtTheTreesEdgeShowAnEllipsisAndDiffer) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    openPage();
    m_page->move(0, 0);
    auto* drawer = m_page->findChild<CDrawerBox*>(QStringLiteral("m_drawer"));
    ASSERT_NE(drawer, nullptr);
    QTest::mouseClick(drawer->items().value(1), Qt::LeftButton);
    CMyFilterTreeView* tree = m_page->cameraTree();
    ASSERT_TRUE(QtWaitUntil([&] { return tree->isVisible(); }));
    tree->expandAll();
    QModelIndexList cameras;
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
            const QModelIndex index = tree->model()->index(row, 0, parent);
            if (index.data().toString().startsWith(QLatin1String("Bus 101 cam "))) {
                cameras << index;
            }
            walk(index);
        }
    };
    walk(QModelIndex());
    ASSERT_EQ(cameras.size(), 4);
    tree->scrollTo(cameras.first());
    QWidget* viewport = tree->viewport();
    const QRect area(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    QImage shot;
    QList<QRect> rows;
    const bool drawn = QtWaitUntil([&] {
        shot = m_page->screen()
                   ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                   .toImage();
        rows.clear();
        for (const QModelIndex& camera : cameras) {
            const QRect row = tree->visualRect(camera).intersected(viewport->rect());
            if (row.isEmpty() || sendral::test::inkBounds(shot, row).isEmpty()) {
                return false;
            }
            rows << row;
        }
        return true;
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/decoder_camera_rows.png"));
    ASSERT_TRUE(drawn) << "the four rows are drawn";
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cameras[i].data().toString().toStdString());
        const QRect ink = sendral::test::inkBounds(shot, rows[i]);
        EXPECT_LT(ink.right(), viewport->width() - 2) << "the name runs into the tree's edge";
        EXPECT_LT(ink.width(),
                  sendral::test::wholeTextInk(tree->font(), cameras[i].data().toString()).width())
            << "the name is cut";
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(shot.copy(rows[i]), shot.copy(rows[j]))
                << "reads as " << cameras[j].data().toString().toStdString();
        }
    }
}
