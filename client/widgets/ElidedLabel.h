#pragma once
// A one-line label that never widens its window: a text longer than its room ends in "…" and
// shows whole as the tool tip.

#include <QLabel>

// A label whose least width is a few characters, whatever its text: the layout gives it what
// room there is (its preferred size stays the whole text's), and a text that does not fit is
// drawn cut at the right with "…", the whole text then being its tool tip. text() is always the
// whole text. Plain text on one line. GUI thread.
class CElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit CElidedLabel(QWidget* parent = nullptr);

    // The text as drawn at the label's present width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int room() const;
};
