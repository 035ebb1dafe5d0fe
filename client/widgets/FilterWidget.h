#pragma once
// FilterWidget: the search field above the device trees, with its fading clear button.

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

// The search field's line edit.
class HintLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HintLineEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}
};

// Tool button that paints only its icon, at the opacity of its "fader" property.
class IconButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(float fader READ fader WRITE setFader)
public:
    static constexpr int kFadeMs = 160;

    explicit IconButton(QWidget* parent = nullptr) : QToolButton(parent) {}
    float fader() const { return m_fader; }
    void setFader(float value);
    // Animates the fader to 1 (visible) or 0 (hidden); the animation deletes itself.
    void animateShow(bool visible);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_fader = 0.0f;
};

// Search field above the device trees: reports every edit by the user as filterChanged, shows a
// clear button inside its right end that fades in while there is text.
class FilterWidget : public QWidget {
    Q_OBJECT
public:
    explicit FilterWidget(QWidget* parent = nullptr, int layoutMode = 1);

    QString text() const { return m_editor->text(); }
    HintLineEdit* editor() const { return m_editor; }
    IconButton* clearButton() const { return m_button; }

signals:
    void filterChanged(const QString& text);

public slots:
    void reset();
    void checkButton(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HintLineEdit* m_editor;
    IconButton* m_button;
    QString m_previousText;
};
