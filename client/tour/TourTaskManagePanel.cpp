// The tour task editor tab, for now a placeholder page named after its title.

#include "client/tour/TourTaskManagePanel.h"

#include "client/widgets/PlaceholderPage.h"

CTourTaskManagePanel::CTourTaskManagePanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("TourTaskManagePanel"));
    fillPlaceholderPage(this, QStringLiteral("Title.Tour"));
}
