#pragma once

#include <QString>

#include <functional>

// The modal message boxes of the client (language scan, skin load, error messager, pages) open
// through this one seam, so that tests can see and answer them without a nested event loop.
// This part has no widgets: until a presenter is installed a box is only written to the log.
// The foundation's widget part installs the real message box (startFoundationWidgets()).

// Box kinds by their numbers in the error messager: 0 information, 1 warning, 2 critical,
// 3 question. Every box has the OK button only, no default button and no parent window.
enum class ModalBoxKind { Information = 0, Warning = 1, Critical = 2, Question = 3 };

// The kind for a box type number; any number outside 0..3 gives Information.
ModalBoxKind modalBoxKindFromType(int type);

struct ModalBoxRequest {
    ModalBoxKind kind;
    QString title;
    QString text;
};

// Opens the box and returns when the operator has closed it. GUI thread only.
using ModalBoxPresenter = std::function<void(const ModalBoxRequest&)>;

void showModalBox(ModalBoxKind kind, const QString& title, const QString& text);

// Replaces the presenter (an empty one restores the logging one) and returns the previous one.
// Call on the GUI thread while no box is open.
ModalBoxPresenter setModalBoxPresenter(ModalBoxPresenter presenter);
