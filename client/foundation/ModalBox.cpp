#include "client/foundation/ModalBox.h"

#include <QtGlobal>

#include <utility>

namespace {

// Without a window system part nothing can be shown: the box is written to the log.
void logModalBox(const ModalBoxRequest& request) {
    qWarning("%s: %s", qPrintable(request.title), qPrintable(request.text));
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
    presenter()(ModalBoxRequest{kind, title, text});
}

ModalBoxPresenter setModalBoxPresenter(ModalBoxPresenter replacement) {
    ModalBoxPresenter previous = std::move(presenter());
    presenter() = replacement ? std::move(replacement) : ModalBoxPresenter(logModalBox);
    return previous;
}
