#pragma once
// CMySlider: a horizontal slider between minus and plus buttons.

#include <QWidget>

namespace Ui {
class CMySlider;
}

// Horizontal slider between a minus and a plus button (both hidden at construction).
class CMySlider : public QWidget {
    Q_OBJECT
public:
    explicit CMySlider(QWidget* parent = nullptr);
    ~CMySlider() override;

    int value() const;
    void setRange(int minimum, int maximum);
    void setPageStep(int step);

signals:
    void valueChanged(int value);

public slots:
    void setValue(int value);
    void on_m_btnPlus_clicked();
    void on_m_btnSub_clicked();

private:
    Ui::CMySlider* m_ui;
};
