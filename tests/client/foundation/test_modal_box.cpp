// The modal box seam: what a question carries and answers, and the box without a presenter.

#include <gtest/gtest.h>

#include "client/foundation/ModalBox.h"

namespace {

// Installs a presenter for one test and restores the previous one.
class PresenterScope {
public:
    explicit PresenterScope(ModalBoxPresenter presenter)
        : m_previous(setModalBoxPresenter(std::move(presenter))) {}
    ~PresenterScope() { setModalBoxPresenter(m_previous); }

private:
    ModalBoxPresenter m_previous;
};

}  // namespace

TEST(ModalBox, QuestionCarriesItsFormAndReturnsTheChosenButton) {
    ModalBoxRequest seen;
    ModalBoxButton choice = ModalBoxButton::NoButton;
    const PresenterScope scope([&](const ModalBoxRequest& request) {
        seen = request;
        return choice;
    });
    const ModalBoxRequest question{ModalBoxKind::Question, QStringLiteral("Tip"),
                                   QStringLiteral("Will you restart now?"),
                                   ModalBoxButton::Ok | ModalBoxButton::Cancel, ModalBoxButton::Ok};
    const struct {
        ModalBoxButton pressed;
        ModalBoxButton answer;
    } cases[] = {
        {ModalBoxButton::Ok, ModalBoxButton::Ok},
        {ModalBoxButton::Cancel, ModalBoxButton::Cancel},
        {ModalBoxButton::NoButton, ModalBoxButton::NoButton},  // closed without a choice
        {ModalBoxButton::Yes, ModalBoxButton::NoButton},       // a button the box did not carry
    };
    for (const auto& c : cases) {
        choice = c.pressed;
        EXPECT_EQ(askModalBox(question), c.answer) << static_cast<unsigned>(c.pressed);
        EXPECT_EQ(seen.kind, ModalBoxKind::Question);
        EXPECT_EQ(seen.title, question.title);
        EXPECT_EQ(seen.text, question.text);
        EXPECT_EQ(seen.buttons, question.buttons);
        EXPECT_EQ(seen.defaultButton, ModalBoxButton::Ok);
    }

    // The plain form: OK only, no default button, no parent.
    choice = ModalBoxButton::Ok;
    showModalBox(ModalBoxKind::Warning, QStringLiteral("Prompt"), QStringLiteral("text"));
    EXPECT_EQ(seen.kind, ModalBoxKind::Warning);
    EXPECT_EQ(seen.buttons, ModalBoxButtons(ModalBoxButton::Ok));
    EXPECT_EQ(seen.defaultButton, ModalBoxButton::NoButton);
    EXPECT_EQ(seen.parent, nullptr);
}

TEST(ModalBox, WithoutAPresenterTheBoxIsLoggedAndAnswersItsDefault) {
    const PresenterScope scope(nullptr);  // the logging presenter of the widget-free part
    ModalBoxRequest question;
    question.kind = ModalBoxKind::Question;
    question.buttons = ModalBoxButton::Yes | ModalBoxButton::No;
    question.defaultButton = ModalBoxButton::No;
    EXPECT_EQ(askModalBox(question), ModalBoxButton::No);
    question.defaultButton = ModalBoxButton::NoButton;
    EXPECT_EQ(askModalBox(question), ModalBoxButton::NoButton);
}
