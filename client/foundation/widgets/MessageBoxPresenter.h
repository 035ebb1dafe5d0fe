#pragma once
// The on-screen presenter of the client's modal message boxes.

#include "client/foundation/ModalBox.h"

// The presenter that shows a modal box as a real message box on the screen. GUI thread only.
ModalBoxPresenter messageBoxPresenter();
