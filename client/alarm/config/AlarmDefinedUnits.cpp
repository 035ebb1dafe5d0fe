// The schedule rows: their units, the wheel-less combo box and the painted row header.

#include "client/alarm/config/AlarmDefinedUnits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QWheelEvent>

#include "client/alarm/config/AlarmConfigRules.h"
#include "client/controller/devices/DeviceLookups.h"
#include "client/controller/devices/DeviceNodes.h"
#include "client/foundation/InitLanguage.h"
#include "client/foundation/PlainToolTip.h"
#include "client/widgets/ElidedText.h"
#include "common/xml/AlarmCommon.h"

namespace {

// Where a row draws its name, and how wide (the units start to the right of it).
constexpr int kNameLeft = 18;
constexpr int kNameWidth = 82;
// 18 + 82 = 100: the units start exactly where the name column ends, so a change to either
// constant above has to be carried over here, or names and units overlap or drift apart.
constexpr int kUnitsLeft = 100;

}  // namespace

void CMyComboBox::wheelEvent(QWheelEvent* event) {
    // Taken here so that neither the choice nor the scroll area around it moves.
    event->accept();
}

CAlarmDefinedUnit::CAlarmDefinedUnit(int kind, QWidget* parent)
    : QFrame(parent), m_label(new QLabel(this)), m_combo(new CMyComboBox(this)), m_kind(kind) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    m_label->setText(typeLabel(kind));
    const CInitLanguage* lang = CInitLanguage::instance();
    // The entries follow the order of alarmconfig::ScheduleChoice, because the index itself is
    // handed on as the choice: entry 2 means Night.
    m_combo->addItem(lang->getString(QStringLiteral("Alarm.NoDefined")));
    m_combo->addItem(lang->getString(QStringLiteral("Alarm.DayTime")));
    m_combo->addItem(lang->getString(QStringLiteral("Alarm.Night")));
    m_combo->setCurrentIndex(alarmconfig::NotDefined);
    // The kind and the choice keep room for their whole texts; the row scrolls rather than cut.
    m_label->setMinimumWidth(m_label->sizeHint().width());
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_combo->setMinimumWidth(m_combo->sizeHint().width());
    layout->addWidget(m_label);
    layout->addWidget(m_combo);
    // Connected last, since adding the first entry already moves the index of an empty box from -1
    // to 0, which is no choice of the operator's.
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CAlarmDefinedUnit::onCmbCurrentChanged);
}

CAlarmDefinedUnit::~CAlarmDefinedUnit() = default;

// A choice that differs from the one shown runs through onCmbCurrentChanged and is reported like
// one made by hand; the same choice again reports nothing.
void CAlarmDefinedUnit::setStatus(int index) {
    const bool known = index >= alarmconfig::NotDefined && index <= alarmconfig::Night;
    m_combo->setCurrentIndex(known ? index : alarmconfig::NotDefined);
}

int CAlarmDefinedUnit::status() const {
    return m_combo->currentIndex();
}

QString CAlarmDefinedUnit::typeLabel(int kind) {
    const CInitLanguage* lang = CInitLanguage::instance();
    QString text;
    switch (kind) {
        case kAlarmVideoLost:
            text = lang->getString(QStringLiteral("Alarm.Video Lose"));
            break;
        case kAlarmExternal:
            text = lang->getString(QStringLiteral("Alarm.OuterAlarm"));
            break;
        case kAlarmMotion:
            text = lang->getString(QStringLiteral("Alarm.Motion Detect"));
            break;
        case kAlarmVideoCover:
            text = lang->getString(QStringLiteral("Alarm.Video Cover"));
            break;
        case kAlarmVideoAnalysis:
            text = lang->getString(QStringLiteral("Alarm.Video Analyze"));
            break;
        default:
            // Returned at once, because this form already has its colon before the number: a kind
            // of 9 reads as the text of "Alarm" followed by :9.
            return QStringLiteral("%1:%2").arg(lang->getString(QStringLiteral("Alarm"))).arg(kind);
    }
    return text + QLatin1Char(':');
}

void CAlarmDefinedUnit::onCmbCurrentChanged(int index) {
    emit definedStatusChanged(m_kind, index);
}

// Copies name, number and input flag from the device model once; CAlarmDefinedPanel::rowsShow
// compares these copies with the model to decide whether to rebuild. For an unknown id the row
// gets neither layout nor units, so showSchedule and showStoredChoice find nothing to set.
CAlarmChnlDefinedUint::CAlarmChnlDefinedUint(const QString& channelId)
    : CDrawerBoxItem(QString(), nullptr), m_channelId(channelId) {
    setObjectName(QStringLiteral("AlarmChannelRow"));
    const CChannel* channel = findChannel(channelId);
    if (!channel) {
        return;
    }
    setText(channel->name);
    // A name longer than its column is drawn cut in the middle; the tip shows it whole.
    if (fontMetrics().horizontalAdvance(channel->name) > kNameWidth) {
        setToolTip(plainToolTip(channel->name));
    }
    m_alarmInput = channel->isAlarmChannel();
    m_number = channel->number;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kUnitsLeft, 0, 9, 0);
    layout->setAlignment(Qt::AlignLeft);
    QList<int> kinds;
    if (m_alarmInput) {
        kinds << kAlarmExternal;
    } else {
        for (int kind : alarmconfig::kVideoKinds) {
            kinds << kind;
        }
    }
    for (int kind : kinds) {
        auto* unit = new CAlarmDefinedUnit(kind, this);
        layout->addWidget(unit);
        // On screen the units keep the order of kVideoKinds (3, 1, 4, 7), while this map sorts by
        // kind, so kinds() gives 1, 3, 4, 7.
        m_units.insert(kind, unit);
        connect(unit, &CAlarmDefinedUnit::definedStatusChanged, this,
                &CAlarmChnlDefinedUint::onDefinedStatusChanged);
    }
    setStyleSheet(
        QStringLiteral("QComboBox{border-radius:0px;}QComboBox:!hover{border-style:none;background:"
                       "rgba(0,0,0,0);}"));
}

CAlarmChnlDefinedUint::~CAlarmChnlDefinedUint() = default;

QSize CAlarmChnlDefinedUint::minimumSizeHint() const {
    QSize least = CDrawerBoxItem::minimumSizeHint();
    if (layout() != nullptr) {
        least.setWidth(qMax(least.width(), layout()->minimumSize().width()));
    }
    return least;
}

// Signals stay on here, so a unit whose choice changes reports it.
// CAlarmDefinedPanel::addChannelRow calls this before it connects the row, which leaves the first
// showing unheard.
void CAlarmChnlDefinedUint::showSchedule(const AlarmEnableDevice* record) {
    for (CAlarmDefinedUnit* unit : m_units) {
        unit->setStatus(alarmconfig::readChoice(record, unit->kind(), m_number));
    }
}

void CAlarmChnlDefinedUint::showStoredChoice(int kind, const AlarmEnableDevice* record) {
    if (CAlarmDefinedUnit* unit = m_units.value(kind)) {
        // The combo box is blocked, not the unit, because its index change starts the chain
        // through unit and row. Input 40, for example, has no slot in the record (0 to 31): it
        // reads back as NotDefined, and the box returns to entry 0 without another request to
        // store.
        const QSignalBlocker blocker(unit->comboBox());
        unit->setStatus(alarmconfig::readChoice(record, kind, m_number));
    }
}

void CAlarmChnlDefinedUint::onDefinedStatusChanged(int kind, int index) {
    emit definedStatusChanged(m_channelId, kind, index);
}

// Paints the whole header without calling the base class, so the button's own frame and text do
// not appear. Grey 230 lightened by 130 comes out white for the top line, and darkened by 150 it
// gives 153 for the bottom one.
void CAlarmChnlDefinedUint::paintEvent(QPaintEvent*) {
    const QColor base(230, 230, 230);
    const QRect r = rect();
    QPainter painter(this);
    painter.setPen(base.lighter(130));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.setPen(base.darker(150));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.setPen(palette().color(QPalette::Text));
    const QString name = elidedtext::name(fontMetrics(), text(), kNameWidth);
    const QRect nameRect(r.left() + kNameLeft, r.top(), kNameWidth, r.height());
    style()->drawItemText(&painter, nameRect, int(textAlignment()), palette(), true, name);
}
