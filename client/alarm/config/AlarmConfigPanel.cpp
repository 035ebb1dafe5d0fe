// The alarm configuration tab, for now a placeholder page named after its title.

#include "client/alarm/config/AlarmConfigPanel.h"

#include "client/widgets/PlaceholderPage.h"

CAlarmConfigPanel::CAlarmConfigPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("AlarmConfigPanel"));
    fillPlaceholderPage(this, QStringLiteral("Title.AlarmSet"));
}
