#pragma once
// The seam through which the client's modal message boxes open, and their kinds and buttons.

#include <QFlags>
#include <QString>

#include <functional>

class QWidget;

// The modal message boxes of the client (language scan, skin load, error messager, pages) open
// through this one seam, so that tests can see and answer them without a nested event loop.
// This part has no widgets: until a presenter is installed a box is only written to the log and
// answered with its default button. The foundation's widget part installs the real message box
// (startFoundationWidgets()). Every box shows its title and text as plain text: a name that a
// server supplied is never read as markup.

// Box kinds by their numbers in the error messager: 0 information, 1 warning, 2 critical,
// 3 question.
enum class ModalBoxKind { Information = 0, Warning = 1, Critical = 2, Question = 3 };

// The kind for a box type number; any number outside 0..3 gives Information.
ModalBoxKind modalBoxKindFromType(int type);

// The buttons a box can carry. NoButton as an answer: the box was closed without a choice.
enum class ModalBoxButton : unsigned {
    NoButton = 0x0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8
};
Q_DECLARE_FLAGS(ModalBoxButtons, ModalBoxButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(ModalBoxButtons)

struct ModalBoxRequest {
    ModalBoxKind kind = ModalBoxKind::Information;
    QString title;
    QString text;
    ModalBoxButtons buttons = ModalBoxButton::Ok;
    // The button that Enter presses; NoButton: none.
    ModalBoxButton defaultButton = ModalBoxButton::NoButton;
    // The window the box is modal to; null: none. Not owned; the presenter only reads it.
    QWidget* parent = nullptr;
    // The Yes button's text when it names the act ("Replace"); empty: the standard text.
    QString yesText = QString();
};

// Opens the box, returns when the operator has closed it, and answers the button pressed
// (one of the request's buttons, or NoButton). GUI thread only.
using ModalBoxPresenter = std::function<ModalBoxButton(const ModalBoxRequest&)>;

// A box with the OK button only, no default button and no parent.
void showModalBox(ModalBoxKind kind, const QString& title, const QString& text);

// The prompt box of a page: titled with the UI text of "System.Prompt", showing the UI text of
// the key, OK only, modal to the parent (null: none). Warning unless another kind is given.
void showPromptBox(QWidget* parent, const QString& textKey,
                   ModalBoxKind kind = ModalBoxKind::Warning);

// A question titled with the UI text of "System.Prompt", Yes and No, modal to the parent (null:
// none), Enter pressing `defaultButton`. True when the operator chose Yes.
bool askYesNo(QWidget* parent, const QString& text, ModalBoxButton defaultButton);

// The question form: any kind, buttons, default button and parent; answers the button pressed.
ModalBoxButton askModalBox(const ModalBoxRequest& request);

// Replaces the presenter (an empty one restores the logging one) and returns the previous one.
// Call on the GUI thread while no box is open.
ModalBoxPresenter setModalBoxPresenter(ModalBoxPresenter presenter);
