#pragma once
// The text strip of the map: the followed vehicle's name, address, position and speed, or a
// message in their place.

#include <QString>
#include <QWidget>

// Painted in the map's orange, bold: the name on the first line, then "address(longitude
// latitude)" and the speed in km/h, numbers with six significant digits (the address left out
// when there is none); a message, when set, replaces the address lines. Before it is given a
// position it shows no address lines. Each address line keeps to one line, cut short with an
// ellipsis where the strip is too narrow, so that the speed line is always whole; a message
// wraps. The map view fills it; GUI thread only.
class CMapOSDWidget : public QWidget {
    Q_OBJECT
public:
    explicit CMapOSDWidget(QWidget* parent = nullptr);
    ~CMapOSDWidget() override;

    void setName(const QString& name) { m_name = name; }
    void setAddress(const QString& address) { m_address = address; }
    void setPosition(double latitude, double longitude, double speed);
    void setMessage(const QString& message) { m_message = message; }
    // Back to showing nothing, as before any vehicle was chosen.
    void clear();

    QString name() const { return m_name; }
    QString address() const { return m_address; }
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    double speed() const { return m_speed; }
    bool hasPosition() const { return m_hasPosition; }
    QString message() const { return m_message; }
    // The lines under the name as painted: the message, or the address, position and speed.
    QString detailText() const;
    // Where the lines under the name are drawn (in the strip's own coordinates), and whether they
    // fit there whole; when they do not, the strip's tool tip shows them whole.
    QRect detailArea() const;
    bool detailFits() const;
    // Where the address line `line` (0 the position, 1 the speed) is drawn.
    QRect detailLineRect(int line) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QFont boldFont() const;

    QString m_name;
    QString m_address;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_speed = 0;
    bool m_hasPosition = false;
    QString m_message;
};
