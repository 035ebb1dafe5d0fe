#pragma once
// The one-line notice strip beside the live wall's split tool bar. For now the least the live
// page needs: a click on the strip is reported as clicked(), and the log window's hide notice
// (hidePromote) clears the strip. GUI thread only.

#include <QLabel>

class CNoticeBar : public QLabel {
    Q_OBJECT
public:
    explicit CNoticeBar(QWidget* parent = nullptr);

public slots:
    // The log window was hidden with that count of unread entries: the strip shows none.
    void onHidePromote(int count);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
