#pragma once
// The geofence list of the monitor page. For now the least the page needs: the signals it wires
// and the answers it is given, kept in order. GUI thread only.

#include <QList>
#include <QPair>
#include <QWidget>

class CFenceList : public QWidget {
    Q_OBJECT
public:
    explicit CFenceList(QWidget* parent = nullptr);

    // (fence id, result) of every answer, in order.
    QList<QPair<int, int>> results() const { return m_results; }

public slots:
    void onAddResult(int fenceId, int result);

signals:
    void addFence(int fenceId, const QString& name, int type);
    void removeFence(int fenceId, const QString& name);

private:
    QList<QPair<int, int>> m_results;
};
