#include "client/foundation/ModalBox.h"

#include <QMessageBox>

#include <utility>

namespace {

void showMessageBox(const ModalBoxRequest& request) {
    static const QMessageBox::Icon kIcons[] = {QMessageBox::Information, QMessageBox::Warning,
                                               QMessageBox::Critical, QMessageBox::Question};
    QMessageBox box(kIcons[static_cast<int>(request.kind)], request.title, request.text,
                    QMessageBox::Ok);
    box.exec();
}

ModalBoxPresenter& presenter() {
    static ModalBoxPresenter current = showMessageBox;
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
    presenter() = replacement ? std::move(replacement) : ModalBoxPresenter(showMessageBox);
    return previous;
}
