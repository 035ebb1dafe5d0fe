#pragma once
// The one colour panel of the process: four sliders (brightness, hue, contrast, saturation,
// 1..128 with 64 neutral) whose moves leave as colorChanged with all four values, in the order
// brightness, contrast, saturation, hue; and the two buttons that store the current values as
// the window's default and apply the stored default. Owned by the side bar. GUI thread only.

#include <QFrame>

#include <memory>

class CDialogTitle;
class QLabel;
class QPushButton;
class QSlider;
namespace Ui {
class CColorControl;
}

class CColorControlWidget : public QFrame {
    Q_OBJECT
public:
    static constexpr int kNeutral = 64;

    explicit CColorControlWidget(QWidget* parent = nullptr);
    ~CColorControlWidget() override;

    // Moves the sliders (clamped to 1..128) without emitting colorChanged; the labels follow.
    void setColorValues(int brightness, int contrast, int saturation, int hue);

    CDialogTitle* titleBar() const { return m_title; }
    QSlider* brightnessSlider() const;
    QSlider* contrastSlider() const;
    QSlider* saturationSlider() const;
    QSlider* hueSlider() const;
    QPushButton* setDefaultButton() const;
    QPushButton* defaultButton() const;

public slots:
    void onBrightnessChanged(int value);
    void onContrastChanged(int value);
    void onSaturationChanged(int value);
    void onHueChanged(int value);
    void onSetDefault();
    void onDefault();

signals:
    void colorChanged(int brightness, int contrast, int saturation, int hue);
    void colorDefault(int brightness, int contrast, int saturation, int hue);
    void defaultColor();

protected:
    // A new style or font measures the texts again.
    void changeEvent(QEvent* event) override;

private:
    void emitColour();
    void fitTexts();

    CDialogTitle* m_title = nullptr;
    QWidget* m_form = nullptr;
    std::unique_ptr<Ui::CColorControl> m_ui;
    bool m_emitting = false;
};
