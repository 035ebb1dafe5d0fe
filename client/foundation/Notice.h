#pragma once
// The seam through which the client's passing notices (toasts) are shown.

#include <QString>

#include <functional>

// The client's passing notices (the fading toast) open through this one seam, so that code
// without widgets (the controller) can show one and tests can see it. Until a presenter is
// installed a notice is only written to the log; the foundation's widget part installs the
// real toast (startFoundationWidgets()).

// Shows the text as a passing notice. Any thread (the presenter decides where it is drawn).
void showNotice(const QString& text);

// Replaces the presenter (an empty one restores the logging one) and returns the previous one.
// Call on the GUI thread while no notice is being shown from another thread.
using NoticePresenter = std::function<void(const QString& text)>;
NoticePresenter setNoticePresenter(NoticePresenter presenter);
