// The live monitor page on a real X server (Xvfb) with video from the simulated platform through
// the real SDK: four windows of a department opened from the tree, read back from the screen and
// checked for structure (tree rows, 2 x 2 windows with video, the active border, the tool bar's
// buttons). The screenshot is kept as a test artefact.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextCodec>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/Skin.h"
#include "client/live/CruiseCfgDlg.h"
#include "client/wall/ColorControlWidget.h"
#include "client/wall/CommandButton.h"
#include "client/wall/PtzCtrlPanel.h"
#include "client/wall/SideBar.h"
#include "client/wall/WallSideBar.h"
#include "client/wall/WallText.h"
#include "client/widgets/MyToolButton.h"
#include "client/widgets/TitleBar.h"
#include "sdk/api/AppPTZProcessor.h"
#include "tests/client/live/LivePageFixture.h"
#include "tests/support/XTestPointer.h"

namespace {

using sendral::test::QtWaitUntil;

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// How many of an 8 x 8 grid of points over the frame's top two thirds show on the screen what
// the frame's last picture has there (the colour bars of the clip).
int matchingPoints(const QImage& shot, const QRect& frame, const QImage& picture) {
    if (picture.isNull()) {
        return 0;
    }
    const QImage scaled = picture.scaled(frame.size());
    int matches = 0;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            const QPoint at(frame.width() * (2 * i + 1) / 16,
                            frame.height() * 2 * (2 * j + 1) / 48);
            const QColor want = scaled.pixelColor(at);
            const QColor got = shot.pixelColor(frame.topLeft() + at);
            const int distance = qAbs(want.red() - got.red()) + qAbs(want.green() - got.green()) +
                                 qAbs(want.blue() - got.blue());
            matches += distance < 90 ? 1 : 0;
        }
    }
    return matches;
}

class LivePageOnScreenTest : public LivePageTest {};
class PtzOnScreenTest : public LivePagePtzTest {};

TEST_F(LivePageOnScreenTest, FourWindowsOfSimulatorVideo) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    openPage(QSize(1000, 700));
    m_page->move(0, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return m_page->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    wall()->SetActiveWnd(window(0), true);
    ASSERT_NE(tree()->contextMenu(row(QStringLiteral("1"))), nullptr);
    box()->onPlayDepart(QStringLiteral("1"));
    clickWindow(1);

    QImage shot;
    auto grab = [&] {
        shot = m_page->screen()->grabWindow(0, 0, 0, m_page->width(), m_page->height()).toImage();
    };
    const QColor border = CVideoWidget::activeBorderColor();
    const bool drawn = QtWaitUntil([&] {
        grab();
        for (int i = 0; i < 4; ++i) {
            const CRenderFrame* frame = wall()->GetWidget(window(i))->renderFrame();
            if (matchingPoints(shot, onScreen(frame), frame->currentPicture()) < 56) {
                return false;
            }
        }
        const QRect active = onScreen(wall()->GetWidget(window(1)));
        return shot.pixelColor(active.left(), active.center().y()) == border;
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/live_page.png"));
    ASSERT_TRUE(drawn);

    // The tree on the left with its rows, the wall to its right.
    const QRect treeArea = onScreen(view()->viewport());
    EXPECT_LE(treeArea.right(), 200);
    for (const char* id : {"1", "2", "car-1", "car-1-1", "ipc-1", "3", "mp4-1"}) {
        const QModelIndex index = row(QLatin1String(id));
        ASSERT_TRUE(index.isValid()) << id;
        const QRect r = view()->visualRect(index);
        EXPECT_TRUE(view()->viewport()->rect().intersects(r)) << id << " shown";
    }
    // Some row text is drawn: the rows' band is not one colour.
    const QRect rows(treeArea.topLeft(),
                     QSize(treeArea.width(), view()->visualRect(row("mp4-1")).bottom()));
    QSet<QRgb> colours;
    for (int y = rows.top(); y < rows.bottom(); y += 2) {
        for (int x = rows.left(); x < rows.right(); x += 2) {
            colours.insert(shot.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 4);

    // Two rows of two windows of one size, filling the wall right of the tree.
    const QRect wallArea = onScreen(wall());
    EXPECT_GE(wallArea.left(), treeArea.right());
    const QRect first = onScreen(wall()->GetWidget(window(0)));
    EXPECT_NEAR(first.width() * 2, wallArea.width(), 4);
    for (int i = 1; i < 4; ++i) {
        const QRect r = onScreen(wall()->GetWidget(window(i)));
        EXPECT_EQ(r.size(), first.size()) << i;
        EXPECT_NEAR(r.x(), first.x() + (i % 2) * first.width(), 3) << i;
        EXPECT_NEAR(r.y(), first.y() + (i / 2) * first.height(), 3) << i;
    }
    const QRect inactive = onScreen(wall()->GetWidget(window(2)));
    EXPECT_NE(shot.pixelColor(inactive.left(), inactive.center().y()), border);

    // The tool bar under the wall: seven counts and full screen in one row, 32 x 32 each.
    QList<QAbstractButton*> buttons = box()->toolBar()->countGroup()->buttons();
    buttons << box()->toolBar()->fullScreenButton();
    ASSERT_EQ(buttons.size(), 8);
    for (int i = 0; i < buttons.size(); ++i) {
        const QRect r = onScreen(buttons[i]);
        EXPECT_EQ(r.size(), QSize(32, 32)) << i;
        EXPECT_GT(r.top(), wallArea.bottom()) << i;
        EXPECT_EQ(r.top(), onScreen(buttons[0]).top()) << i;
        if (i > 0) {
            EXPECT_GT(r.left(), onScreen(buttons[i - 1]).right()) << i;
        }
    }
}

// The live page in the program's default skin: its style sheet on the application, as the
// program applies it, cleared again at the end.
class SkinnedPageOnScreenTest : public LivePageTest {
protected:
    void SetUp() override {
        LivePageTest::SetUp();
        QFile file(CInitLanguage::instance()->styleSheetPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString sheet = QString::fromUtf8(file.readAll());
        applySkinVariables(sheet);
        qApp->setStyleSheet(sheet);
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        LivePageTest::TearDown();
    }
};

// Every text a person can read in the widget and the children shown with it: labels, buttons
// and their tips, group and title bar titles, list entries and headers.
QStringList readableTexts(QWidget* root) {
    QStringList texts;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w != root && (!w->isVisibleTo(root) || w->window() != root->window())) {
            continue;  // hidden, or in a window of its own (the docked extension)
        }
        texts << w->toolTip();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            texts << label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            texts << button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            texts << group->title();
        } else if (auto* title = qobject_cast<CTitleBar*>(w)) {
            texts << title->title();
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) {
                texts << combo->itemText(i);
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            for (int i = 0; header->model() && i < header->count(); ++i) {
                texts << header->model()->headerData(i, header->orientation()).toString();
            }
        }
    }
    texts.removeAll(QString());
    return texts;
}

// A text that is a lookup key rather than what the key stands for ("Color.Brightness").
QStringList rawKeys(const QStringList& texts) {
    static const QRegularExpression key(QStringLiteral("^[A-Za-z]+\\.[A-Za-z(]"));
    QStringList keys;
    for (const QString& text : texts) {
        if (key.match(text).hasMatch()) {
            keys << text;
        }
    }
    return keys;
}

// The shown labels whose area on the screen is one colour: text that is not drawn.
QStringList undrawnLabels(const QImage& shot, QWidget* root) {
    QStringList undrawn;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->window() != root->window()) {
            continue;
        }
        const QRect r = QRect(label->mapTo(root, QPoint(0, 0)), label->size());
        QSet<QRgb> colours;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                colours.insert(shot.pixel(x, y));
            }
        }
        if (colours.size() < 3) {
            undrawn << label->text();
        }
    }
    return undrawn;
}

// The shown labels and buttons whose text is wider than the room they have: text cut off.
QStringList cutTexts(QWidget* root) {
    QStringList cut;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != root->window()) {
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            if (!label->text().isEmpty() && !label->wordWrap() &&
                needed > label->contentsRect().width()) {
                cut << label->text();
            }
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width()) {
                cut << button->text();
            }
        }
    }
    return cut;
}

// Whether the label's area on the screen holds light text (the side panels' white titles).
bool lightInk(const QImage& shot, const QWidget* root, const QLabel* label) {
    const QRect r(label->mapTo(root, QPoint(0, 0)), label->size());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (QColor(shot.pixel(x, y)).lightness() > 180) {
                return true;
            }
        }
    }
    return false;
}

// Names in Chinese script, as the platform sends them (GB18030), in the program's dark skin.
class ChineseTreeOnScreenTest : public SkinnedPageOnScreenTest {
protected:
    static std::string gb(const char* utf8) {
        return QTextCodec::codecForName("GB18030")
            ->fromUnicode(QString::fromUtf8(utf8))
            .toStdString();
    }
    std::string organisationText() const override {
        const std::string rights = "9001:1,2$9002:1,2$9007:1,2";
        return orgtext::organization(orgtext::department(
            1, gb("全部"),
            orgtext::department(
                2, gb("北区"),
                orgtext::device("car-1", gb("京A车辆"), 2, rights,
                                {{1, gb("前门")}, {2, gb("后门")}}) +
                    orgtext::device("ipc-1", gb("摄像机"), 1, rights, {{1, gb("镜头")}})) +
                orgtext::department(3, gb("南区"),
                                    orgtext::device("van-1", gb("货车"), 2, rights,
                                                    {{1, gb("左")}, {2, gb("右")}}))));
    }
};

// One character's cell of a row's text on the screen: which dots are ink.
QVector<bool> inkCell(const QImage& shot, const QRect& cell, int background) {
    QVector<bool> ink;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            ink << (QColor(shot.pixel(x, y)).lightness() > background + 60);
        }
    }
    return ink;
}

int differing(const QVector<bool>& a, const QVector<bool>& b) {
    int n = 0;
    for (int i = 0; i < qMin(a.size(), b.size()); ++i) {
        n += a[i] != b[i] ? 1 : 0;
    }
    return n;
}

// On the screen, the online device's name in Chinese script is drawn light on the dark tree,
// and each of its characters as a glyph of its own: a missing font draws the same empty box for
// every character, so the characters' cells would be alike.
TEST_F(ChineseTreeOnScreenTest, ChineseNamesShowAsGlyphsInTheSkinsTextColour) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    openPage(QSize(1000, 700));
    m_page->move(0, 0);
    ASSERT_TRUE(QtWaitUntil([&] { return m_page->mapToGlobal(QPoint(0, 0)) == QPoint(); }));
    const QString name = QString::fromUtf8("京A车辆");
    const QModelIndex device = row(QStringLiteral("car-1"));
    ASSERT_TRUE(device.isValid());
    EXPECT_EQ(device.data().toString(), name);
    view()->scrollTo(device);
    const QRect rowRect(view()->viewport()->mapToGlobal(view()->visualRect(device).topLeft()),
                        view()->visualRect(device).size());
    const QFontMetrics metrics(view()->font());

    // The text's last ink column, right of which the row is its background.
    QImage shot;
    int background = 0;
    int lastInk = -1;
    const bool drawn = QtWaitUntil([&] {
        shot = m_page->screen()->grabWindow(0, 0, 0, m_page->width(), m_page->height()).toImage();
        background = QColor(shot.pixel(rowRect.right() - 1, rowRect.center().y())).lightness();
        lastInk = -1;
        for (int x = rowRect.left(); x < rowRect.right(); ++x) {
            for (int y = rowRect.top(); y <= rowRect.bottom(); ++y) {
                if (QColor(shot.pixel(x, y)).lightness() > background + 60) {
                    lastInk = x;
                }
            }
        }
        return lastInk > rowRect.left() + metrics.horizontalAdvance(name);
    });
    const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.copy(onScreen(view()->viewport())).save(folder + "/chinese_tree.png"));
    ASSERT_TRUE(drawn) << "light text on the row";
    EXPECT_LT(background, 100) << "the dark skin's tree";

    // The characters' cells, laid out from the text's right end by the font's advances.
    const int left = lastInk + 1 - metrics.horizontalAdvance(name);
    QVector<QVector<bool>> cells;
    for (int i = 0; i < name.size(); ++i) {
        const int from = left + metrics.horizontalAdvance(name.left(i));
        const int width = metrics.horizontalAdvance(name.at(i));
        cells << inkCell(shot, QRect(from, rowRect.top(), width, rowRect.height()), background);
        EXPECT_GT(cells.last().count(true), 8) << "character " << i << " has ink";
    }
    // The brightest dot of the text is the skin's text colour (not black).
    QColor brightest(Qt::black);
    for (int x = left; x <= lastInk; ++x) {
        for (int y = rowRect.top(); y <= rowRect.bottom(); ++y) {
            const QColor dot(shot.pixel(x, y));
            brightest = dot.lightness() > brightest.lightness() ? dot : brightest;
        }
    }
    const QColor text = skinTextColor();
    EXPECT_LT(qAbs(brightest.red() - text.red()) + qAbs(brightest.green() - text.green()) +
                  qAbs(brightest.blue() - text.blue()),
              60)
        << brightest.name().toStdString() << " against " << text.name().toStdString();
    // 京, 车 and 辆 against each other (A is narrower than the others).
    for (const auto& pair : {std::pair<int, int>{0, 2}, {0, 3}, {2, 3}}) {
        EXPECT_GT(differing(cells[pair.first], cells[pair.second]), 20)
            << "characters " << pair.first << " and " << pair.second << " look alike";
    }
}

// The side panels' tests in the language Config.ini names.
class SidePanelTextsOnScreenTest : public SkinnedPageOnScreenTest,
                                   public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SkinnedPageOnScreenTest::SetUp();
        writeApp(QStringLiteral("Config.ini"),
                 QByteArray("[skin]\nLanguage=") + QByteArray(GetParam()) + '\n');
        CInitLanguage::release();
        CInitLanguage::instance()->init(m_appDir, resourceDir());
        ASSERT_EQ(CInitLanguage::instance()->language(), QLatin1String(GetParam()));
        // The side bar with its panels and the wall's texts live as long as the process, the
        // panels take their texts when they are made and the wall's texts stay those of the
        // first language file opened: an earlier case's panels would still show its language
        // and, already on the screen, stay under this case's page. This case's page opens this
        // case's language file and makes the panels anew.
        releaseWallSideBar();
        releaseWndText();
    }
    void TearDown() override {
        SkinnedPageOnScreenTest::TearDown();
        // Nothing of this case's language stays on the screen or in the wall's texts.
        releaseWallSideBar();
        releaseWndText();
    }
    bool chinese() const { return QLatin1String(GetParam()) == QLatin1String("Chinese"); }
};

// Whether the label's text is drawn on the screen as glyphs of their own, light on its dark
// bar: a missing font draws the same box for every character, so their cells would be alike.
void expectDistinctGlyphs(const QImage& shot, const QWidget* root, const QLabel* label) {
    const QRect r(label->mapTo(root, QPoint(0, 0)), label->size());
    const int background = QColor(shot.pixel(r.right(), r.center().y())).lightness();
    int firstInk = -1;
    for (int x = r.left(); x <= r.right() && firstInk < 0; ++x) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            if (QColor(shot.pixel(x, y)).lightness() > background + 60) {
                firstInk = x;
                break;
            }
        }
    }
    ASSERT_GE(firstInk, 0) << "ink on the title";
    const QString text = label->text();
    const QFontMetrics metrics(label->font());
    QVector<QVector<bool>> cells;
    for (int i = 0; i < text.size(); ++i) {
        const int from = firstInk + metrics.horizontalAdvance(text.left(i));
        const int width = metrics.horizontalAdvance(text.at(i));
        cells << inkCell(shot, QRect(from, r.top(), width, r.height()), background);
        EXPECT_GT(cells.last().count(true), 8) << "character " << i << " has ink";
    }
    for (int i = 1; i < cells.size(); ++i) {
        EXPECT_GT(differing(cells[0], cells[i]), 15) << "characters 0 and " << i << " look alike";
    }
}

// The PTZ panel with its extension, the colour panel and the cruise dialog as the live page
// opens them, in either language: every text on them is a text of the language file, none a raw
// key, the labels are drawn on the screen, none cut off, and the panels' titles are drawn in
// white; in Chinese the titles are Chinese script drawn as glyphs, not boxes.
TEST_P(SidePanelTextsOnScreenTest, SidePanelsAndCruiseDialogShowTextsNotKeys) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    openPage(QSize(1000, 700));
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-1"), 1);
    ASSERT_TRUE(waitPlaying({QStringLiteral("car-1-1")}));

    // The panels of the side bar this case's page made.
    ASSERT_TRUE(wallSideBarExists());
    auto* ptz = qobject_cast<CPtzCtrlPanel*>(wallSideBar()->ptzPanel());
    auto* colour = qobject_cast<CColorControlWidget*>(wallSideBar()->colorPanel());
    ASSERT_NE(ptz, nullptr);
    ASSERT_NE(colour, nullptr);
    CCruiseCfgDlg cruise(m_client, window(0));
    // Side by side; the extension stays docked below the PTZ panel.
    struct Shown {
        QWidget* widget;
        const char* file;
        QPoint at;
    };
    QList<Shown> shown = {{ptz, "ptz_panel_texts.png", QPoint(0, 0)},
                          {colour, "colour_panel_texts.png", QPoint(400, 0)},
                          {&cruise, "cruise_dialog_texts.png", QPoint(0, 320)}};
    if (ptz->extendPanel()) {
        shown.append({ptz->extendPanel(), "ptz_extension_texts.png", QPoint(-1, -1)});
    }
    for (const Shown& s : shown) {
        if (s.at.x() >= 0) {
            s.widget->move(s.at);
        }
        s.widget->show();
        s.widget->raise();  // above the page, where the grab below reads it
        ASSERT_TRUE(sendral::test::WaitExposed(s.widget)) << s.file;
    }
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.file);
        const QStringList texts = readableTexts(s.widget);
        EXPECT_GT(texts.size(), 2) << texts.join('|').toStdString();
        EXPECT_EQ(rawKeys(texts), QStringList()) << texts.join('|').toStdString();
        QImage shot;
        EXPECT_TRUE(QtWaitUntil([&] {
            const QRect r = onScreen(s.widget);
            shot = s.widget->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
            return undrawnLabels(shot, s.widget).isEmpty();
        })) << undrawnLabels(shot, s.widget).join('|').toStdString();
        EXPECT_EQ(cutTexts(s.widget), QStringList());
        if (auto* title = s.widget->findChild<QLabel*>(QStringLiteral("SidePanelTitle"))) {
            EXPECT_TRUE(title->isVisible());
            EXPECT_TRUE(lightInk(shot, s.widget, title)) << title->text().toStdString();
            EXPECT_EQ(cutTexts(title->parentWidget()), QStringList());
            if (chinese()) {
                static const QRegularExpression han(QStringLiteral("^[\\x{4e00}-\\x{9fff}]+$"));
                EXPECT_TRUE(han.match(title->text()).hasMatch()) << title->text().toStdString();
                expectDistinctGlyphs(shot, s.widget, title);
            }
        }
        const QString folder = qEnvironmentVariable("WALL_SHOT_DIR", QDir::currentPath());
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + QLatin1Char('/') + QLatin1String(GetParam()) +
                              QLatin1Char('_') + QLatin1String(s.file)));
    }
    const QLabel* ptzTitle = ptz->findChild<QLabel*>(QStringLiteral("SidePanelTitle"));
    const QLabel* colourTitle = colour->findChild<QLabel*>(QStringLiteral("SidePanelTitle"));
    ASSERT_NE(ptzTitle, nullptr);
    ASSERT_NE(colourTitle, nullptr);
    EXPECT_EQ(ptzTitle->text(), ui("Title.PTZ"));
    EXPECT_EQ(colourTitle->text(), ui("Title.ColorTitle"));
}

// A person holds the up sector of the PTZ pad with the pointer, and a box opens by itself before
// they let go (a refused talk, a failed capture): the box takes the release, so the move's hold
// ends when the box blocks the panel. The stop is sent then and the SDK repeats the move no more,
// also after the button is let go and the box has gone.
TEST_F(PtzOnScreenTest, AHeldMoveStopsWhenABoxOpensBeforeTheRelease) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs under Xvfb";
    sendral::test::XTestPointer pointer;
    ASSERT_TRUE(pointer.connected());
    openPage(QSize(1000, 700));
    wall()->SetActiveWnd(window(0), true);
    box()->onOpenVideo(QStringLiteral("car-1-2"), 1);
    ASSERT_TRUE(QtWaitUntil([&] { return recordAt(0)->playing == 1; }));
    clickWindow(0);
    auto* bar = dynamic_cast<SideBar*>(wallSideBar());
    ASSERT_NE(bar, nullptr);
    bar->onPTZContral(true);
    CPtzCtrlPanel* ptz = bar->ptzControl();
    ASSERT_TRUE(sendral::test::WaitExposed(ptz));
    CCommandButton* upSector = nullptr;
    for (CCommandButton* b : ptz->findChildren<CCommandButton*>()) {
        if (b->command() == PtzCommand::kUp && b->isEnabled() && !b->mask().isEmpty()) {
            upSector = b;
        }
    }
    ASSERT_NE(upSector, nullptr);
    const QPoint at = upSector->mapToGlobal(upSector->mask().begin()->center());
    const QString up = QStringLiteral("1/%1/1@car-1").arg(CPlayWndManager::instance()->ptzSpeed);
    const int before = ptzSent().count(up);
    pointer.moveTo(at.x(), at.y());
    pointer.press();
    ASSERT_TRUE(waitSent(up, before + 2)) << ptzSent().join(' ').toStdString();
    ASSERT_TRUE(CAppPTZProcessor::Instance().IsRunning());

    QMessageBox shown(QMessageBox::Warning, QStringLiteral("Prompt"), QStringLiteral("refused"),
                      QMessageBox::Ok, m_page.get());
    shown.setWindowModality(Qt::ApplicationModal);
    shown.show();
    ASSERT_TRUE(sendral::test::WaitExposed(&shown));
    EXPECT_TRUE(QtWaitUntil([] { return !CAppPTZProcessor::Instance().IsRunning(); }))
        << "the stop is sent when the box opens";
    pointer.release();
    shown.accept();
    ASSERT_TRUE(QtWaitUntil([&] { return !shown.isVisible(); }));
    const int sent = ptzSent().count(up);
    // A later move reaches the DMS after anything the hold could still send.
    const QString down = QStringLiteral("2/%1/1@car-1").arg(CPlayWndManager::instance()->ptzSpeed);
    emit ptz->ptzContral(PtzCommand::kDown, 1);
    ASSERT_TRUE(waitSent(down, 1)) << ptzSent().join(' ').toStdString();
    emit ptz->ptzContral(PtzCommand::kDown, 0);
    EXPECT_EQ(ptzSent().count(up), sent) << "no move after the box";
    EXPECT_FALSE(CAppPTZProcessor::Instance().IsRunning());
}

INSTANTIATE_TEST_SUITE_P(Languages, SidePanelTextsOnScreenTest,
                         ::testing::Values("English", "Chinese"));

}  // namespace
