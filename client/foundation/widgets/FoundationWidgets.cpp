#include "client/foundation/widgets/FoundationWidgets.h"

#include "client/foundation/widgets/MessageBoxPresenter.h"

void startFoundationWidgets() {
    setModalBoxPresenter(messageBoxPresenter());
}
