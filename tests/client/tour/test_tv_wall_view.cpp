// The TV wall in a graphics view, moved and resized with the mouse as the operator does it.
#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QScrollBar>
#include <QTest>

#include "tests/client/tour/TVWallFixture.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

class TVWallViewTest : public TVWallTest {
protected:
    void SetUp() override {
        TVWallTest::SetUp();
        m_view = std::make_unique<QGraphicsView>(m_scene.get());
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_view->resize(800, 600);
    }
    void TearDown() override {
        m_view.reset();
        TVWallTest::TearDown();
    }
    QPoint at(const QPointF& scenePoint) const { return m_view->mapFromScene(scenePoint); }

    std::unique_ptr<QGraphicsView> m_view;
};

TEST_F(TVWallViewTest, MouseMovesAnItemAndResizesItByItsLeftHandle) {
    PreProgramWnd* window = addWindow("dec-1", QRect(100, 100, 100, 80));
    addWindow("dec-3", QRect(400, 100, 100, 80));
    m_scene->loadProgram(m_program);
    m_scene->setEditable(true);
    m_view->show();
    ASSERT_TRUE(sendral::test::WaitExposed(m_view->windowHandle()));
    // The wall's top-left corner in view, as the page shows it.
    m_view->horizontalScrollBar()->setValue(0);
    m_view->verticalScrollBar()->setValue(0);
    CDecoderItem* item = m_scene->decoderItem(QStringLiteral("dec-1"));
    QWidget* viewport = m_view->viewport();
    ASSERT_TRUE(viewport->rect().contains(at({150, 140})));

    // Move by (60, 40): the outline follows, the item lands at the release.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at({150, 140}));
    ASSERT_NE(item->outline(), nullptr);
    QTest::mouseMove(viewport, at({180, 160}));
    QTest::mouseMove(viewport, at({210, 180}));
    EXPECT_EQ(item->outline()->rect(), QRectF(66, 46, 88, 68));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at({210, 180}));
    EXPECT_EQ(describe(window->rect), QStringLiteral("160,140 100x80"));
    EXPECT_EQ(item->outline(), nullptr);

    // The selected item shows its handles at the next paint; the left one (position 6) takes
    // 30 pixels off the width and moves the left edge.
    ASSERT_TRUE(item->isSelected());
    const EResizeFocus* left = nullptr;
    for (const EResizeFocus* handle : item->handles()) {
        if (handle->position == 6)
            left = handle;
    }
    ASSERT_TRUE(QtWaitUntil([&] { return left->isVisible(); }));
    const QPointF grip = left->sceneBoundingRect().center();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at(grip));
    QTest::mouseMove(viewport, at(grip + QPointF(15, 0)));
    QTest::mouseMove(viewport, at(grip + QPointF(30, 0)));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at(grip + QPointF(30, 0)));
    EXPECT_EQ(describe(window->rect), QStringLiteral("190,140 70x80"));
    EXPECT_EQ(item->pos(), QPointF(190, 140));
    EXPECT_EQ(item->itemWidth(), 70);
}

}  // namespace
