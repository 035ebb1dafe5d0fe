#pragma once
// The owner-drawn tool buttons of the client's own bars and what they add to QToolButton.

#include <QBrush>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QVariant>

// What the owner-drawn tool buttons add to QToolButton: a table of values by integer key, a
// bound popup widget whose visibility follows the checked state, and a "picture mode" in which
// four state pictures replace the style's painting. The button forwards its events here.
class ToolButtonExtras {
public:
    explicit ToolButtonExtras(QToolButton* button) : m_button(button) {}

    QMap<int, QVariant> values;

    // Binds the popup widget; `unbindPrevious` first disconnects the one bound before.
    void bindPopup(QWidget* widget, bool unbindPrevious);
    QWidget* popup() const { return m_popup; }
    // Loads the pictures, each cut to `part`; changes nothing when the normal one is missing.
    void loadPictures(const QString& normal, const QString& pressed, const QString& hover,
                      const QString& disabled, const QRect& part);
    bool pictureMode() const { return m_pictureMode; }
    // After the button's own handling of a press, release, enter or leave.
    void afterEvent(const QEvent* event);
    void checkStateSet();
    // True when it painted the button (picture mode).
    bool paint();

private:
    void useBackground(const QPixmap& picture);

    QToolButton* m_button;
    QPointer<QWidget> m_popup;
    bool m_pictureMode = false;
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
    QPixmap m_disabled;
    QBrush m_background;
};

// Tool button of the client's own bars (split-layout buttons, drawer headers).
class CMyToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit CMyToolButton(const QString& text = QString(), QWidget* parent = nullptr);

    void setData(int key, const QVariant& value) { m_extras.values.insert(key, value); }
    QVariant data(int key) const { return m_extras.values.value(key); }
    // Binds the popup widget, unbinding the previous one; null leaves nothing bound.
    void setPopupWidget(QWidget* widget) { m_extras.bindPopup(widget, true); }
    QWidget* popupWidget() const { return m_extras.popup(); }
    void setPixmaps(const QString& normal, const QString& pressed, const QString& hover,
                    const QString& disabled, const QRect& part);
    bool isPictureMode() const { return m_extras.pictureMode(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;

private:
    ToolButtonExtras m_extras{this};
};

// Picture-mode tool button like CMyToolButton, except that its constructor keeps the style's
// defaults and binding a new popup widget does not unbind the previous one.
class CBitmapButton : public QToolButton {
    Q_OBJECT
public:
    explicit CBitmapButton(const QString& text = QString(), QWidget* parent = nullptr);

    void setData(int key, const QVariant& value) { m_extras.values.insert(key, value); }
    QVariant data(int key) const { return m_extras.values.value(key); }
    void setPopupWidget(QWidget* widget) { m_extras.bindPopup(widget, false); }
    void setPixmaps(const QString& normal, const QString& pressed, const QString& hover,
                    const QString& disabled, const QRect& part);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;

private:
    ToolButtonExtras m_extras{this};
};
