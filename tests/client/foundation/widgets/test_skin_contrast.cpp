// Check boxes and the fading notice read in the program's looks: text stands at least 4.5:1 from
// its background in the default skin and in the plain look without a style sheet; in both, a
// box's border stands at least 3:1 from what lies about it, a ticked box shows a tick and a partly
// ticked one stands apart from an unticked one.

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "client/foundation/Skin.h"
#include "client/foundation/widgets/FancyMessageBox.h"
#include "client/foundation/widgets/ProgramLook.h"
#include "tests/support/TextInk.h"

namespace {

using sendral::test::contrastRatio;
using sendral::test::inkContrast;

// The default skin's style sheet with its variables filled in; empty for the plain look.
QString lookSheet(bool skinned) {
    if (!skinned) {
        return QString();
    }
    const QString folder = QStringLiteral(SENDRAL_TEST_SOURCE_DIR "/resources/skin/Rovana");
    loadSkinColors(folder + QStringLiteral("/skin.xml"));
    QFile file(folder + QStringLiteral("/style.ss"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QString sheet = QString::fromUtf8(file.readAll());
    sheet.replace(QStringLiteral("@skinpath"), folder);
    applySkinVariables(sheet);
    return sheet;
}

class SkinContrastTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        m_sheet = lookSheet(GetParam());
        ASSERT_EQ(m_sheet.isEmpty(), !GetParam());
        m_styleName = QApplication::style()->objectName();
        if (!GetParam()) {
            applyProgramLook(qApp, m_sheet);  // as the program starts without a skin
        }
        m_host = std::make_unique<QWidget>();
        m_host->setStyleSheet(m_sheet);
    }
    void TearDown() override {
        m_host.reset();
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStyleFactory::create(m_styleName));
    }
    QString m_sheet;
    QString m_styleName;
    std::unique_ptr<QWidget> m_host;
};

// The box of a check box or of a checkable row: the square at the left of its area.
QRect boxArea(const QRect& area) {
    const int side = qMin(area.height(), 18);
    return QRect(area.left(), area.top() + (area.height() - side) / 2, side, side);
}

// The middle of a box, inside its border: a tick shows there.
QRect tickArea(const QRect& box) {
    const QRect inner = box.adjusted(4, 4, -4, -4);
    return inner.isValid() ? inner : box;
}

TEST_P(SkinContrastTest, UntickedBoxesStandOutAndTickedOnesShowATick) {
    auto* layout = new QVBoxLayout(m_host.get());
    auto* off = new QCheckBox(QStringLiteral("Off"));
    auto* on = new QCheckBox(QStringLiteral("On"));
    on->setChecked(true);
    auto* partly = new QCheckBox(QStringLiteral("Partly"));
    partly->setTristate(true);
    partly->setCheckState(Qt::PartiallyChecked);
    auto* tree = new QTreeWidget;
    tree->setHeaderHidden(true);
    for (const Qt::CheckState state : {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked}) {
        auto* item = new QTreeWidgetItem(tree, {QStringLiteral("Camera")});
        item->setCheckState(0, state);
    }
    layout->addWidget(off);
    layout->addWidget(on);
    layout->addWidget(partly);
    layout->addWidget(tree);
    m_host->resize(240, 240);
    m_host->show();
    const QImage shot = m_host->grab().toImage();

    // The indicator is the check box's own sub-element; the tree's lies in its row.
    auto checkBoxBox = [&](QCheckBox* box) {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        return r.translated(box->mapTo(m_host.get(), QPoint()));
    };
    auto rowBox = [&](int row) {
        const QRect r = tree->visualItemRect(tree->topLevelItem(row));
        return boxArea(r.translated(tree->viewport()->mapTo(m_host.get(), QPoint())));
    };
    struct Case {
        const char* what;
        QRect unticked;
        QRect ticked;
        QRect partly;
    };
    const Case cases[] = {{"check box", checkBoxBox(off), checkBoxBox(on), checkBoxBox(partly)},
                          {"tree row", rowBox(0), rowBox(1), rowBox(2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Around and on the unticked box: its border against what lies about it.
        const QRect around = c.unticked.adjusted(-2, -2, 2, 2);
        EXPECT_GE(inkContrast(shot, around), 3.0)
            << "unticked border " << inkContrast(shot, around);
        EXPECT_GE(inkContrast(shot, tickArea(c.ticked)), 3.0)
            << "tick " << inkContrast(shot, tickArea(c.ticked));
        // A partly ticked box never reads as an unticked one: their middles stand apart.
        const double partlyToUnticked =
            contrastRatio(shot.pixelColor(c.partly.center()), shot.pixelColor(c.unticked.center()));
        EXPECT_GE(partlyToUnticked, 3.0) << "partly ticked " << partlyToUnticked;
    }
}

TEST_P(SkinContrastTest, NoticeTextReads) {
    FancyMessageBox* box = FancyMessageBox::instance();
    box->setStyleSheet(m_sheet);
    box->slot_message(QStringLiteral("The mail was not sent. Check the receiver address."));
    box->setOpacity(1.0);
    const QImage shot = box->grab().toImage();
    const QRect text = box->rect().adjusted(4, 4, -4, -4);
    const double contrast = inkContrast(shot, text);
    FancyMessageBox::release();
    EXPECT_GE(contrast, 4.5) << contrast;
}

INSTANTIATE_TEST_SUITE_P(Looks, SkinContrastTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("DefaultSkin") : std::string("Plain");
                         });

}  // namespace
