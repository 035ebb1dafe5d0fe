// The search field: every edit by the user is reported; the clear button fades with the text.
#include <gtest/gtest.h>

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include "client/widgets/FilterWidget.h"

namespace {

// The fade animation that is running on the clear button, if any.
QPropertyAnimation* fade(FilterWidget& field) {
    // The result is null when the button has no animation. A finished one is still found until its
    // deferred deletion has been carried out.
    return field.clearButton()->findChild<QPropertyAnimation*>();
}

// Lets a running fade finish at once.
void finishFade(FilterWidget& field) {
    // Without a running fade this step is skipped, so the helper may be called at any time.
    if (QPropertyAnimation* a = fade(field))
        a->setCurrentTime(a->duration());
    // No event loop runs here, so the deferred deletion is delivered by hand. Otherwise fade()
    // could return the finished animation and the later null checks would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(SearchBox, TypingReportsEveryEditAndFadesTheClearButton) {
    FilterWidget field;
    field.resize(200, 24);
    field.show();
    QSignalSpy changed(&field, &FilterWidget::filterChanged);
    EXPECT_EQ(field.clearButton()->fader(), 0.0f);

    QTest::keyClick(field.editor(), Qt::Key_C);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), "c");
    ASSERT_NE(fade(field), nullptr);
    EXPECT_EQ(fade(field)->duration(), 160);
    EXPECT_EQ(fade(field)->endValue().toFloat(), 1.0f);
    finishFade(field);
    EXPECT_EQ(field.clearButton()->fader(), 1.0f);

    QTest::keyClick(field.editor(), Qt::Key_A);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toString(), "ca");
    EXPECT_EQ(fade(field), nullptr);  // no animation between two non-empty texts

    // The two presses go from "ca" to "c" to the empty text. Both are reported, giving 2 + 2 = 4,
    // but only the step to the empty text starts a fade.
    QTest::keyClick(field.editor(), Qt::Key_Backspace);
    QTest::keyClick(field.editor(), Qt::Key_Backspace);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(changed.last().at(0).toString(), "");
    ASSERT_NE(fade(field), nullptr);
    EXPECT_EQ(fade(field)->endValue().toFloat(), 0.0f);
    finishFade(field);
    EXPECT_EQ(field.clearButton()->fader(), 0.0f);
}

TEST(SearchBox, ClearButtonEmptiesTheFieldOnce) {
    FilterWidget field;
    field.resize(200, 24);
    field.show();
    QSignalSpy changed(&field, &FilterWidget::filterChanged);
    QTest::keyClicks(field.editor(), "bus");
    finishFade(field);
    // Typing "bus" has already made three reports; they are dropped so that the click's single
    // report stands alone.
    changed.clear();

    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    EXPECT_EQ(field.text(), "");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), "");
    finishFade(field);
    EXPECT_EQ(field.clearButton()->fader(), 0.0f);

    // The transparent button is still there, but an empty field reports nothing.
    QTest::mouseClick(field.clearButton(), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 1);
}

TEST(SearchBox, TextSetByTheProgramFadesButIsNotReported) {
    FilterWidget field;
    QSignalSpy changed(&field, &FilterWidget::filterChanged);
    // QLineEdit::setText emits textChanged but not textEdited, which is emitted only for edits by
    // the user.
    field.editor()->setText("truck");
    EXPECT_EQ(changed.count(), 0);
    ASSERT_NE(fade(field), nullptr);
    EXPECT_EQ(fade(field)->endValue().toFloat(), 1.0f);
    // The first fade has to be gone before clear() starts the next one, or fade() might find the
    // old one with its end value of 1.0.
    finishFade(field);
    field.editor()->clear();
    EXPECT_EQ(fade(field)->endValue().toFloat(), 0.0f);
    EXPECT_EQ(changed.count(), 0);
}

TEST(SearchBox, ClearButtonCoversTheTextMarginAtTheRightOrLeftEnd) {
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(int(direction));
        QWidget window;
        // The direction is set on the window and inherited by the field, as it would be in a
        // mirrored application.
        window.setLayoutDirection(direction);
        auto* field = new FilterWidget(&window);
        field->resize(200, 24);
        window.show();
        const QMargins margins = field->editor()->textMargins();
        const QRect button = field->clearButton()->geometry();
        EXPECT_EQ(button.height(), field->editor()->height());
        if (direction == Qt::LeftToRight) {
            // The text margin is 4 pixels narrower than the 26 pixel button and changes sides with
            // it: the button ends at the editor's right edge here and starts at x = 0 in the
            // mirrored case.
            EXPECT_EQ(margins.right(), 22);
            EXPECT_EQ(button, QRect(field->editor()->width() - 26, 0, 26, button.height()));
        } else {
            EXPECT_EQ(margins.left(), 22);
            EXPECT_EQ(button, QRect(0, 0, 26, button.height()));
        }
    }
    FilterWidget field;
    EXPECT_EQ(field.editor()->placeholderText(), "Filter");
    EXPECT_EQ(field.clearButton()->toolTip(), "Clear text");
    EXPECT_FALSE(field.clearButton()->icon().isNull());
}

}  // namespace
