// The real message box presenter: texts shown as plain text, and the button pressed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "client/foundation/ModalBox.h"
#include "client/foundation/widgets/FoundationWidgets.h"
#include "tests/support/QtWaitUntil.h"

namespace {

using sendral::test::QtWaitUntil;

// Real message boxes for one test, then the previous presenter again.
class MessageBoxTest : public ::testing::Test {
protected:
    // The earlier presenter is kept for TearDown, and the start runs with none set.
    void SetUp() override {
        m_previous = setModalBoxPresenter(nullptr);
        startFoundationWidgets();
    }
    // Stops first and restores last, so the earlier presenter is the one left in place whatever
    // the stop does.
    void TearDown() override {
        stopFoundationWidgets();
        setModalBoxPresenter(m_previous);
    }

    // Runs `step` on the box once it is open (the caller's exec() runs the event loop).
    static void whenBoxOpens(std::function<void(QMessageBox*)> step) {
        // Must be called before the box is opened, since that call blocks. The step is copied
        // because the timer fires after this function has returned; what the step itself refers to
        // must live until the box closes.
        QTimer::singleShot(0, [step] {
            QMessageBox* box = nullptr;
            ASSERT_TRUE(QtWaitUntil([&] {
                box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box != nullptr && box->isVisible();
            }));
            // The step has to close the box, or the call that opened it never returns.
            step(box);
        });
    }

    ModalBoxPresenter m_previous;
};

}  // namespace

TEST_F(MessageBoxTest, LinkInABoxTextIsShownAsText) {
    // Holds a link and bold markup, which a label left to detect the format itself would render as
    // rich text.
    const QString hostile =
        QStringLiteral("Car <a href=\"http://example.invalid/\">7</a> <b>x</b>");
    QString shown;
    // These start as the opposite of what is expected, so the checks also fail if the step never
    // ran.
    Qt::TextFormat format = Qt::RichText;
    bool linksReachable = true;
    whenBoxOpens([&](QMessageBox* box) {
        // Qt gives the message text's label this object name.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        shown = label->text();
        format = label->textFormat();
        linksReachable = (label->textInteractionFlags() & Qt::LinksAccessibleByMouse) != 0;
        box->button(QMessageBox::Ok)->click();
    });
    showModalBox(ModalBoxKind::Critical, QStringLiteral("Prompt"), hostile);
    EXPECT_EQ(shown, hostile);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_FALSE(linksReachable);
}

TEST_F(MessageBoxTest, QuestionReturnsTheButtonTheOperatorPresses) {
    QWidget window;
    window.show();
    const ModalBoxRequest question{ModalBoxKind::Question,
                                   QStringLiteral("Restart"),
                                   QStringLiteral("Restart the program?"),
                                   ModalBoxButton::Ok | ModalBoxButton::Cancel,
                                   ModalBoxButton::Ok,
                                   &window};

    // Enter must give the request's default button, Ok, and Escape must give Cancel, though
    // neither key is aimed at a button.
    const struct {
        const char* how;
        ModalBoxButton answer;
    } cases[] = {{"click Cancel", ModalBoxButton::Cancel},
                 {"Enter", ModalBoxButton::Ok},
                 {"Escape", ModalBoxButton::Cancel}};
    for (const auto& c : cases) {
        // Declared inside the loop, so a parent or button list seen in one case can't satisfy the
        // next.
        QWidget* parent = nullptr;
        QStringList buttons;
        whenBoxOpens([&](QMessageBox* box) {
            parent = box->parentWidget();
            for (QAbstractButton* button : box->buttons()) {
                buttons << button->text();
            }
            const QString how = QString::fromLatin1(c.how);
            if (how == QLatin1String("click Cancel")) {
                QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
            } else {
                // Sent to the box itself, so its own key handling picks the button.
                QTest::keyClick(box,
                                how == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Escape);
            }
        });
        // Blocks until the queued step has pressed something; by then the parent and the button
        // texts are filled in.
        EXPECT_EQ(askModalBox(question), c.answer) << c.how;
        EXPECT_EQ(parent, &window);
        EXPECT_EQ(buttons.size(), 2);
    }
}
