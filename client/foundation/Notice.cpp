// The notice seam: the replaceable presenter, which writes notices to the log until replaced.

#include "client/foundation/Notice.h"

#include <QtGlobal>

#include <utility>

namespace {

void logNotice(const QString& text) {
    qInfo("notice: %s", qPrintable(text));
}

NoticePresenter& presenter() {
    static NoticePresenter current = logNotice;
    return current;
}

}  // namespace

void showNotice(const QString& text) {
    const NoticePresenter current = presenter();
    current(text);
}

NoticePresenter setNoticePresenter(NoticePresenter replacement) {
    NoticePresenter previous = std::move(presenter());
    presenter() = replacement ? std::move(replacement) : NoticePresenter(logNotice);
    return previous;
}
