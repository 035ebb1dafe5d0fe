#include "client/foundation/widgets/MessageBoxPresenter.h"

#include <QMessageBox>

namespace {

void showMessageBox(const ModalBoxRequest& request) {
    static const QMessageBox::Icon kIcons[] = {QMessageBox::Information, QMessageBox::Warning,
                                               QMessageBox::Critical, QMessageBox::Question};
    QMessageBox box(kIcons[static_cast<int>(request.kind)], request.title, request.text,
                    QMessageBox::Ok);
    box.exec();
}

}  // namespace

ModalBoxPresenter messageBoxPresenter() {
    return showMessageBox;
}
