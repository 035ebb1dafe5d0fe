#pragma once
// CFancyButton: the base of the tool buttons whose hover look fades in and out.

#include <QMap>
#include <QToolButton>
#include <QVariant>

class QAction;

// Abstract hover-fading tool button: its "fader" property runs to 1 when the mouse enters and
// back to 0 when it leaves; subclasses paint the background and the contents with it.
class CFancyButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(qreal fader READ fader WRITE setFader)
public:
    static constexpr int kFadeMs = 125;

    explicit CFancyButton(QWidget* parent = nullptr);

    qreal fader() const { return m_fader; }
    void setFader(qreal fader);
    void setData(int key, const QVariant& value) { m_values.insert(key, value); }
    QVariant data(int key) const { return m_values.value(key); }
    QAction* action() const { return m_action; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void mouseEntered();

protected:
    virtual void paintBackground(QPainter* painter, const QRect& rect) = 0;
    virtual void paintContents(QPainter* painter, const QRect& rect) = 0;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void fadeTo(qreal end);

    QAction* m_action;
    QMap<int, QVariant> m_values;
    qreal m_fader = 0.0;
};
