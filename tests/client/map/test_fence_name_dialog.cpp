// The name dialog of a new geofence, offscreen: its form, the prompt that follows the type, and
// what OK and Cancel answer.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/LanguageTranslator.h"
#include "client/map/FenceTexts.h"
#include "client/map/GetFenceName.h"
#include "tests/support/TempFolder.h"

namespace {

// The expected texts are UTF-8 literals, so they are decoded as such before being compared with a
// widget's text.
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Whether the text holds a Chinese character.
bool hasChinese(const QString& text) {
    // One character in the range is enough. The full-width colon (U+FF1A) lies outside it, so
    // punctuation alone does not make a text Chinese.
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x4E00 && ch.unicode() <= 0x9FFF) {
            return true;
        }
    }
    return false;
}

// Finds a widget or layout at any depth by type and object name. It uses EXPECT because ASSERT
// cannot return from a function with a result; the failure message names the missing child.
template <class T>
T* child(const CGetFenceName& dialog, const char* name) {
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(FenceNameDialog, FormHoldsTheTypesTheNameAndThePrompt) {
    // No translator is installed here, so the form shows its source texts, which are the Chinese
    // ones expected below.
    CGetFenceName dialog;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("CGetFenceName"));
    EXPECT_EQ(dialog.size(), QSize(281, 115));
    auto* grid = child<QGridLayout>(dialog, "gridLayout");
    EXPECT_EQ(grid->spacing(), 6);
    EXPECT_EQ(grid->contentsMargins(), QMargins(11, 11, 11, 11));
    struct Row {
        const char* name;
        const char* text;
        int row, column, columnSpan;
    } labels[] = {
        {"label", "围栏类型：", 0, 0, 1},
        {"label_2", "围栏名称：", 1, 0, 1},
        {"lbToolTip", "请输入一个省、市、县、区的地名", 2, 0, 2},
    };
    for (const Row& r : labels) {
        SCOPED_TRACE(r.name);
        auto* label = child<QLabel>(dialog, r.name);
        EXPECT_EQ(label->text(), u(r.text));
        // The start values match no expected cell: for a label outside the grid indexOf gives -1,
        // getItemPosition leaves them untouched, and the row check fails.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, r.row);
        EXPECT_EQ(column, r.column);
        EXPECT_EQ(columnSpan, r.columnSpan);
    }
    EXPECT_EQ(child<QLabel>(dialog, "lbToolTip")->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    auto* types = child<QComboBox>(dialog, "cmbType");
    // The order of the entries matters as well as their texts, because fenceType() answers with
    // the index: 0 for the region, 1 for the route.
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), u("行政区划"));
    EXPECT_EQ(types->itemText(1), u("线路"));
    EXPECT_TRUE(child<QLineEdit>(dialog, "leName")->text().isEmpty());
    EXPECT_EQ(child<QPushButton>(dialog, "btnOk")->text(), u("确定"));
    EXPECT_EQ(child<QPushButton>(dialog, "btnCancel")->text(), u("取消"));
}

TEST(FenceNameDialog, ThePromptFollowsTheType) {
    CGetFenceName dialog;
    auto* types = child<QComboBox>(dialog, "cmbType");
    auto* prompt = child<QLabel>(dialog, "lbToolTip");
    const struct {
        int index;
        const char* prompt;
    } rows[] = {{1, "请为路线设置一个名称"}, {0, "请输入一个省、市、县、区的地名"}};
    // Index 1 comes first because a new dialog already shows the prompt of index 0, and a combo
    // box signals only a real change of index. Going back to 0 then shows that the prompt changes
    // in both directions.
    for (const auto& r : rows) {
        types->setCurrentIndex(r.index);
        EXPECT_EQ(prompt->text(), u(r.prompt)) << r.index;
        EXPECT_EQ(dialog.fenceType(), r.index);
    }
}

TEST(FenceNameDialog, OkAcceptsAndCancelRejectsWhatWasTyped) {
    // Each button gets a new dialog with the same input, so the two runs differ only in the click.
    for (const char* button : {"btnOk", "btnCancel"}) {
        SCOPED_TRACE(button);
        CGetFenceName dialog;
        // The dialog has to be visible first, or the check that the click closed it would pass
        // without any click.
        dialog.show();
        // The route is not the initial choice, so the 1 read back below can only come from this
        // selection.
        child<QComboBox>(dialog, "cmbType")->setCurrentIndex(1);
        QTest::keyClicks(child<QLineEdit>(dialog, "leName"), QStringLiteral("Ring road"));
        QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        // A new QDialog's result is already Rejected (0), so for Cancel it is the visibility check
        // above that shows the click worked. The std::string makes the comparison one of contents,
        // not of pointers.
        EXPECT_EQ(dialog.result(),
                  button == std::string("btnOk") ? QDialog::Accepted : QDialog::Rejected);
        // Name and type stay readable after Cancel too, so a caller has to look at the result to
        // know whether they were confirmed.
        EXPECT_EQ(dialog.fenceName(), QStringLiteral("Ring road"));
        EXPECT_EQ(dialog.fenceType(), 1);
    }
}

// In each language the dialog and the list show their texts in that language's words, through
// their translation contexts; without a language file they keep their source texts.
TEST(FenceNameDialog, TextsFollowTheChosenLanguage) {
    // The last column says whether every text collected below must hold a Chinese character or
    // must hold none.
    const struct {
        const char* language;
        const char* typeLabel;
        const char* title;
        const char* region;
        const char* tab;
        const char* noSelection;
        bool chinese;
    } cases[] = {
        {"English", "Fence type:", "New geofence", "Administrative region", "Fences",
         "Select a fence.", false},
        {"Chinese", "围栏类型：", "添加围栏", "行政区划", "围栏", "请选择一个围栏", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        sendral::test::TempFolder folder;
        // The language is chosen through the configuration file, so it is written before init()
        // runs on a fresh instance; the check of language() below confirms that it was picked up.
        ASSERT_TRUE(sendral::test::WriteFile(folder.File("Config.ini"),
                                             std::string("[skin]\nLanguage=") + c.language + "\n"));
        CInitLanguage::release();
        CInitLanguage::instance()->init(QString::fromStdString(folder.Path()));
        ASSERT_EQ(CInitLanguage::instance()->language(), QLatin1String(c.language));
        CLanguageTranslator translator;
        // The translator goes in before the dialog is built, so texts set during construction are
        // already looked up through it. The inner scope destroys the dialog before the translator
        // is removed.
        QCoreApplication::installTranslator(&translator);
        {
            CGetFenceName dialog;
            EXPECT_EQ(child<QLabel>(dialog, "label")->text(), u(c.typeLabel));
            EXPECT_EQ(dialog.windowTitle(), u(c.title));
            EXPECT_EQ(child<QComboBox>(dialog, "cmbType")->itemText(0), u(c.region));
            EXPECT_EQ(fencetext::tabTitle(), u(c.tab));
            EXPECT_EQ(fencetext::noSelection(), u(c.noSelection));
            // Every text of the form and of the list in the chosen language, none left behind.
            QStringList texts = {dialog.windowTitle(),        fencetext::tabTitle(),
                                 fencetext::title(),          fencetext::serverTimeout(),
                                 fencetext::noSelection(),    fencetext::unknownPlace(),
                                 fencetext::unknownRoute(),   fencetext::emptyName(),
                                 fencetext::tooManyDevices(), fencetext::regionPrompt(),
                                 fencetext::routePrompt(),    fencetext::deviceListHeader()};
            for (const QLabel* label : dialog.findChildren<QLabel*>()) {
                texts << label->text();
            }
            for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
                texts << button->text();
            }
            const QComboBox* type = child<QComboBox>(dialog, "cmbType");
            for (int i = 0; i < type->count(); ++i) {
                texts << type->itemText(i);
            }
            // An empty text holds no Chinese character and would fail the Chinese case.
            texts.removeAll(QString());  // pictures and the title bar's buttons
            for (const QString& text : texts) {
                // This works in both directions: a source text left in the English case fails, and
                // so does an English text in the Chinese case.
                EXPECT_EQ(hasChinese(text), c.chinese) << text.toStdString();
            }
        }
        // Translator and language instance are both dropped, so neither the next language nor a
        // later test starts with this one's.
        QCoreApplication::removeTranslator(&translator);
        CInitLanguage::release();
    }
}

}  // namespace
