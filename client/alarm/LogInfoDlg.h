#pragma once
// The alarm and system log as a window of its own. For now the least the live page needs: an
// empty window that reports its hiding as hidePromote(count of entries not yet read, 0 here).
// GUI thread only.

#include <QWidget>

class CLogInfoDlg : public QWidget {
    Q_OBJECT
public:
    explicit CLogInfoDlg(QWidget* parent = nullptr);

signals:
    void hidePromote(int count);

protected:
    void hideEvent(QHideEvent* event) override;
};
