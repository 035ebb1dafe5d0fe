// The modal box seam: a replaceable presenter, by default logging and answering the default.

#include "client/foundation/ModalBox.h"

#include "client/foundation/InitLanguage.h"

#include <QtGlobal>

#include <utility>

namespace {

// Without a window system part nothing can be shown: the box is written to the log and
// answered with its default button.
ModalBoxButton logModalBox(const ModalBoxRequest& request) {
    qWarning("%s: %s", qPrintable(request.title), qPrintable(request.text));
    return request.defaultButton;
}

ModalBoxPresenter& presenter() {
    static ModalBoxPresenter current = logModalBox;
    return current;
}

}  // namespace

ModalBoxKind modalBoxKindFromType(int type) {
    if (type < 0 || type > static_cast<int>(ModalBoxKind::Question)) {
        return ModalBoxKind::Information;
    }
    return static_cast<ModalBoxKind>(type);
}

void showModalBox(ModalBoxKind kind, const QString& title, const QString& text) {
    ModalBoxRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    askModalBox(request);
}

void showPromptBox(QWidget* parent, const QString& textKey, ModalBoxKind kind) {
    ModalBoxRequest request;
    request.kind = kind;
    request.title = uiText("System.Prompt");
    request.text = uiText(textKey);
    request.parent = parent;
    askModalBox(request);
}

bool askYesNo(QWidget* parent, const QString& text, ModalBoxButton defaultButton) {
    ModalBoxRequest request;
    request.kind = ModalBoxKind::Question;
    request.title = uiText("System.Prompt");
    request.text = text;
    request.buttons = ModalBoxButton::Yes | ModalBoxButton::No;
    request.defaultButton = defaultButton;
    request.parent = parent;
    return askModalBox(request) == ModalBoxButton::Yes;
}

ModalBoxButton askModalBox(const ModalBoxRequest& request) {
    // Copied: a presenter may replace itself while its box is open.
    const ModalBoxPresenter current = presenter();
    const ModalBoxButton answer = current(request);
    // Only a button the box carried can be the answer.
    return request.buttons.testFlag(answer) ? answer : ModalBoxButton::NoButton;
}

ModalBoxPresenter setModalBoxPresenter(ModalBoxPresenter replacement) {
    ModalBoxPresenter previous = std::move(presenter());
    presenter() = replacement ? std::move(replacement) : ModalBoxPresenter(logModalBox);
    return previous;
}
