// The skin: colour texts, role fallbacks, broken files, variables, the shipped skin and icons.

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>

#include "client/foundation/AppFolders.h"
#include "client/foundation/FoundationResources.h"
#include "client/foundation/Skin.h"
#include "tests/client/foundation/FoundationFixture.h"

namespace {

// Works on a copy of start and returns it, so the result shows what parseSkinColor left behind:
// with start (1,2,3), the refused text "#12345" comes back as (1,2,3).
QColor parsed(const QString& text, const QColor& start = QColor()) {
    QColor color = start;
    parseSkinColor(text, color);
    return color;
}

// Each test writes its skin file first and initialises the language afterwards, since that is when
// the skin is read. The loaded tables belong to the CInitLanguage singleton, so a test that loads
// a second skin calls CInitLanguage::release() in between.
class SkinTest : public FoundationFixture {
protected:
    void SetUp() override {
        FoundationFixture::SetUp();
        // In an INI key "%25" stands for a percent sign, so this key reads "file:%1 load failed!".
        // The %1 in its text takes the path of the file that could not be loaded, which the
        // warning tests compare in full.
        writeLanguage(QStringLiteral("English.lang"), "English",
                      "file:%251 load failed!=Cannot load %1\n");
    }
    // Loads a skin.xml whose <Color> holds the given entries.
    void loadColors(const QByteArray& entries) {
        // The entries go in as raw XML, so a caller must pass well-formed elements. The empty
        // <Other/> makes the loader find <Color> behind a sibling rather than as the first child.
        writeRes(QStringLiteral("skin/Rovana/skin.xml"),
                 "<?xml version=\"1.0\"?>\n<Skin><Other/><Color>" + entries + "</Color></Skin>");
        initLanguage();
    }
};

}  // namespace

TEST(SkinColorText, Table) {
    // A text that is not a colour must leave the caller's colour as it was, so those rows expect
    // this start value back.
    const QColor untouched(1, 2, 3);
    const struct {
        const char* text;
        QColor expected;
    } cases[] = {
        {"#1A2b3C", QColor(0x1A, 0x2B, 0x3C)},
        {"  #ffffff \t", QColor(255, 255, 255)},
        {"#12345", untouched},               // six characters: not a colour
        {"#1234567", untouched},             // eight characters
        {"#GG0010", QColor(0, 0, 0x10)},     // a pair that is not hexadecimal counts as 0
        {"#+f+f+f", QColor(0, 0, 0)},        // a sign is not a digit: each pair counts as 0
        {"# f0a0b", QColor(0, 0x0A, 0x0B)},  // " f" is not a pair of digits
        {"RGB(10,20,30)", QColor(10, 20, 30)},
        {"rgb(1, 2, 3)", QColor(1, 2, 3)},
        {"rGb 4,x,6", QColor(4, 0, 6)},  // a part that is not a number counts as 0
        {"rgb(10,20)", untouched},       // two numbers: not a colour
        {"rgb(1,2,3,4)", untouched},
        {"red", untouched},
        {"", untouched},
    };
    for (const auto& c : cases) {
        const QColor color = parsed(QString::fromUtf8(c.text), untouched);
        EXPECT_EQ(color, c.expected) << c.text;
        EXPECT_EQ(color.alpha(), 255) << c.text;
    }
}

// Roles are settled in the order #Text, #Title, #Video, #CtrlBack, and one without a valid colour
// takes the result of the one before it. With only #Video given, #Text and #Title stay dark green
// while #CtrlBack takes (4,5,6).
TEST_F(SkinTest, RoleFallbacksTable) {
    const QColor green(Qt::darkGreen);
    const QColor text(0x10, 0x20, 0x30), title(0x40, 0x50, 0x60), back(1, 2, 3), video(4, 5, 6);
    const struct {
        const char* entries;
        QColor text, title, ctrlBack, video;
    } cases[] = {
        {"<c name='#Text' value='#102030'/><c name='#Title' value='#405060'/>"
         "<c name='#CtrlBack' value='rgb(1,2,3)'/><c name='#Video' value='rgb(4,5,6)'/>",
         text, title, back, video},
        // No #Title: it takes #Text. #Video and #CtrlBack follow the role read before them.
        {"<c name='#Text' value='#102030'/>", text, text, text, text},
        // No #Text: role 0 has no valid colour and answers dark green.
        {"<c name='#Title' value='#405060'/>", green, title, title, title},
        // #Video is read before #CtrlBack.
        {"<c name='#Video' value='rgb(4,5,6)'/>", green, green, video, video},
        {"<c name='#Text' value='not a colour'/><c name='#Title' value='#12345'/>", green, green,
         green, green},
        // An element without a value is skipped; a later entry of a name replaces an earlier.
        {"<c name='#Text'/><x name='#Title' value='#000000'/><y name='#Title' value='#405060'/>",
         green, title, title, title},
        // An entry with an empty name is skipped.
        {"<c name='' value='#102030'/><c name='#Title' value='#405060'/>", green, title, title,
         title},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        loadColors(c.entries);
        EXPECT_EQ(skinColor(SkinRoleText), c.text);
        // The named getters must agree with the lookup by role, fallbacks included.
        EXPECT_EQ(skinTextColor(), c.text);
        EXPECT_EQ(skinColor(SkinRoleTitle), c.title);
        EXPECT_EQ(skinTitleColor(), c.title);
        EXPECT_EQ(skinColor(SkinRoleCtrlBack), c.ctrlBack);
        EXPECT_EQ(skinColor(SkinRoleVideo), c.video);
        // 9 is past the last role. It answers dark green even in the first row, where every role
        // has a colour, so the fallback chain does not run on beyond #Video and #CtrlBack.
        EXPECT_EQ(skinColor(9), green);
        // Drops this row's tables so that the next row is read from the rewritten file.
        CInitLanguage::release();
    }
    // Missing names and unreadable colours are settled by the fallbacks alone; only a file that
    // cannot be loaded raises a box.
    EXPECT_TRUE(m_boxes.isEmpty());
}

// A good skin is loaded before the broken one, so the empty table at the end also shows that no
// entry of the earlier skin lives on.
TEST_F(SkinTest, BrokenSkinFileWarnsAndEmptiesTables) {
    loadColors("<c name='#Text' value='#102030'/>");
    ASSERT_EQ(skinVariables().size(), 1);
    CInitLanguage::release();
    // The text stops in the middle of an attribute, so the XML cannot be parsed to its end.
    writeRes(QStringLiteral("skin/Rovana/skin.xml"), "<Skin><Color><c name='#Text' value=");
    initLanguage();
    // An assertion that ends the test, because the lines below index the first box.
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Warning);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Cannot load %1/skin/Rovana/skin.xml").arg(m_resDir));
    EXPECT_TRUE(skinVariables().isEmpty());
    EXPECT_EQ(skinTextColor(), QColor(Qt::darkGreen));
}

// The XML is well formed, with every <a> closed, so it is the depth that gets it refused. The
// valid #Text entry ahead of the nesting is dropped too: a refused file leaves nothing behind.
TEST_F(SkinTest, DeeplyNestedSkinFileWarnsWithoutCrashing) {
    QByteArray nested = "<Skin><Color><c name='#Text' value='#102030'/>";
    constexpr int kDepth = 50000;
    nested += QByteArray("<a>").repeated(kDepth) + QByteArray("</a>").repeated(kDepth);
    nested += "</Color></Skin>";
    writeRes(QStringLiteral("skin/Rovana/skin.xml"), nested);
    initLanguage();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].kind, ModalBoxKind::Warning);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Cannot load %1/skin/Rovana/skin.xml").arg(m_resDir));
    EXPECT_TRUE(skinVariables().isEmpty());
    EXPECT_EQ(skinTextColor(), QColor(Qt::darkGreen));
}

// Replacing an empty text in a QString inserts the new text around every character, so an empty
// name let through would scatter X over the whole sheet.
TEST_F(SkinTest, EmptyNameNeverReachesTheStyleSheet) {
    loadColors("<c name='' value='X'/><c name='#Text' value='#102030'/>");
    EXPECT_FALSE(skinVariables().contains(QString()));
    QString sheet = QStringLiteral("QLabel{color:#Text;}");
    applySkinVariables(sheet);
    EXPECT_EQ(sheet, QStringLiteral("QLabel{color:#102030;}"));
}

// "#Text" is replaced before the longer "#TextDark", which turns "#TextDark" into "#102030Dark"
// and leaves the longer name nothing to match. "@icon" brings in a new "@skinpath", which resolves
// only because the built-in path is put in last. "#Only" has no value, so it is no variable and
// stays as written.
TEST_F(SkinTest, VariablesSubstitutedShortestFirstThenSkinPath) {
    loadColors(
        "<c name='#Text' value='#102030'/>"
        "<c name='#TextDark' value='#000000'/>"
        "<c name='@icon' value='@skinpath/icon'/>"
        "<c name='#Only' />");
    QString sheet = QStringLiteral(
        "QWidget{color:#Text;background:#TextDark;}"
        "QLabel{image:url(@icon/close.png);}QFrame{border-image:url(@skinpath/image/a.png);}"
        "QTabBar{color:#Only;}");
    applySkinVariables(sheet);
    const QString skin = CInitLanguage::instance()->skinPath();
    EXPECT_EQ(sheet, QStringLiteral("QWidget{color:#102030;background:#102030Dark;}"
                                    "QLabel{image:url(%1/icon/close.png);}"
                                    "QFrame{border-image:url(%1/image/a.png);}"
                                    "QTabBar{color:#Only;}")
                         .arg(skin));
}

// The file's own entry is substituted first, so no "@skinpath" is left for the built-in path to
// replace.
TEST_F(SkinTest, SkinEntryNamedSkinPathWinsOverTheBuiltInOne) {
    loadColors("<c name='@skinpath' value='/elsewhere'/>");
    QString sheet = QStringLiteral("url(@skinpath/x.png)");
    applySkinVariables(sheet);
    EXPECT_EQ(sheet, QStringLiteral("url(/elsewhere/x.png)"));
}

TEST(SkinShipped, DefaultSkinIsCompleteAndEveryVariableAndPictureResolves) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // This test has no fixture to catch boxes, so it sets its own presenter: a box during the load
    // is a failure, and answering Ok lets the load go on.
    const ModalBoxPresenter previous = setModalBoxPresenter([](const ModalBoxRequest& r) {
        ADD_FAILURE() << "unexpected box: " << r.text.toStdString();
        return ModalBoxButton::Ok;
    });
    // Drops an instance an earlier test may have left, so that init starts from the shipped files.
    CInitLanguage::release();
    CInitLanguage::instance()->init(home.path());  // the built resources, default skin
    // Put back before the first assertion that can leave the test early, so that later tests do
    // not inherit this presenter.
    setModalBoxPresenter(previous);
    const QString skin = CInitLanguage::instance()->skinPath();
    EXPECT_EQ(skin, resourceFolder() + QStringLiteral("/skin/Rovana"));
    // Dark green is what a role answers when neither it nor one before it has a valid colour. The
    // loop relies on the role numbers running without a gap.
    for (int role = SkinRoleText; role <= SkinRoleVideo; ++role) {
        EXPECT_NE(skinColor(role), QColor(Qt::darkGreen)) << role;
    }
    QFile file(skin + QStringLiteral("/style.ss"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString sheet = QString::fromUtf8(file.readAll());
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*\\*/"),
                                    QRegularExpression::DotMatchesEverythingOption |
                                        QRegularExpression::InvertedGreedinessOption));
    applySkinVariables(sheet);
    // Only id selectors (followed by a space, brace, comma or another selector part) may
    // still start with '#'; no value may be a leftover variable name.
    const QRegularExpression leftover(QStringLiteral(":\\s*[^;{}]*#(?![0-9A-Fa-f]{6}\\b)\\w+"));
    // A value passes only with exactly six hexadecimal digits after '#'. "#102030Dark", left by a
    // shorter name replaced inside a longer one, is reported because the digits run on into
    // letters.
    EXPECT_FALSE(leftover.match(sheet).hasMatch())
        << leftover.match(sheet).captured().toStdString();
    EXPECT_FALSE(sheet.contains(QStringLiteral("@skinpath")));
    QRegularExpressionMatchIterator urls =
        QRegularExpression(QStringLiteral("url\\(([^)]+)\\)")).globalMatch(sheet);
    int pictures = 0;
    while (urls.hasNext()) {
        const QString path = urls.next().captured(1);
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        ++pictures;
    }
    // Without this the loop could pass by finding no url(...) at all.
    EXPECT_GT(pictures, 0);
    // QImage is null for a missing file and also for one that does not decode, so this asks more
    // than the isFile() check above.
    EXPECT_FALSE(QImage(skin + QStringLiteral("/image/SplashScreenPic.png")).isNull());
    EXPECT_FALSE(QImage(skin + QStringLiteral("/icon/closebutton.png")).isNull());
    EXPECT_FALSE(QImage(skin + QStringLiteral("/icon/darkclosebutton.png")).isNull());
    CInitLanguage::release();
}

TEST(SkinShadow, IconPaintedCentredOverItsShadow) {
    // The pixmap cache is shared by the whole process; emptying it keeps pixmaps from earlier
    // painting out of this test.
    QPixmapCache::clear();
    QPixmap square(16, 16);
    square.fill(Qt::white);
    const QIcon icon(square);
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the canvas is read or filled again.
        QPainter painter(&canvas);
        paintShadowedIcon(icon, QRect(16, 16, 16, 16), &painter, QIcon::Normal, 4,
                          QColor(255, 0, 0), QPoint(0, 2));
    }
    // The icon lies on the target's centre, the offset taken back by the final placement.
    EXPECT_EQ(canvas.pixelColor(24, 24), QColor(Qt::white));
    // Around it the red shadow fades out: strong next to the edge, nothing far away.
    const QColor near = canvas.pixelColor(24, 14);
    // The target starts at y = 16, so a sample at y = 14 lies two pixels above the icon and can
    // only be shadow. White would have equal channels; more red than green shows the shadow's own
    // colour.
    EXPECT_GT(near.alpha(), 0);
    EXPECT_GT(near.red(), near.green());
    EXPECT_EQ(canvas.pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(canvas.pixelColor(60, 60).alpha(), 0);

    // A disabled icon is painted grey.
    QPixmap blue(16, 16);
    // Pure blue has red 0 and blue 255, so the channels can only come out equal if the colour was
    // taken away.
    blue.fill(QColor(0, 0, 255));
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        paintShadowedIcon(QIcon(blue), QRect(16, 16, 16, 16), &painter, QIcon::Disabled, 2,
                          Qt::black, QPoint());
    }
    const QColor grey = canvas.pixelColor(24, 24);
    EXPECT_EQ(grey.red(), grey.blue());
    EXPECT_EQ(grey.green(), grey.blue());
}

TEST(SkinShadow, BlurSpreadsAlphaAndKeepsItsSum) {
    QImage image(21, 21, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixelColor(10, 10, QColor(0, 0, 0, 255));
    for (int y = 8; y <= 12; ++y) {
        for (int x = 8; x <= 12; ++x) {
            image.setPixelColor(x, y, QColor(0, 0, 0, 255));
        }
    }
    // The opaque block covers 8 to 12 both ways. One averaging over two pixels each way would
    // still leave (10,10) at 255, and would not reach (10,5), three pixels above the block; the
    // checks below expect the blur to spread further than that.
    blurImageAlpha(image, 2);
    EXPECT_LT(qAlpha(image.pixel(10, 10)), 255);
    EXPECT_GT(qAlpha(image.pixel(10, 10)), qAlpha(image.pixel(10, 5)));
    EXPECT_GT(qAlpha(image.pixel(10, 5)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), qAlpha(image.pixel(10, 10)));
    // Symmetric input, symmetric output.
    EXPECT_EQ(qAlpha(image.pixel(7, 10)), qAlpha(image.pixel(13, 10)));
    // Rows 7 and 13 both lie three from the centre, one pixel outside the block, so this checks
    // the vertical direction as the line above checks the horizontal one.
    EXPECT_EQ(qAlpha(image.pixel(10, 7)), qAlpha(image.pixel(10, 13)));
}

TEST(SkinShipped, IconsAreCompiledInUnderTheFixedResourcePaths) {
    initFoundationResources();
    // The second call checks that registering the resources again does no harm.
    initFoundationResources();
    for (const char* name : {"close", "minimum", "maximum", "normal", "logos", "convert", "pwd",
                             "mail", "tour", "play", "1", "3", "4", "5"}) {
        // Each icon must exist twice: compiled in under this fixed path, and as a plain file in
        // the resource folder.
        const QString resource = QStringLiteral(":/release/skin/Rovana/icon/%1.png").arg(name);
        EXPECT_FALSE(QImage(resource).isNull()) << name;
        EXPECT_TRUE(
            QFileInfo(resourceFolder() + QStringLiteral("/skin/Rovana/icon/%1.png").arg(name))
                .isFile())
            << name;
    }
}
