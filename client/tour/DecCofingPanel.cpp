// The decoder and TV-wall configuration tab, for now a placeholder page named after its title.

#include "client/tour/DecCofingPanel.h"

#include "client/widgets/PlaceholderPage.h"

CDecCofingPanel::CDecCofingPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("DecCofingPanel"));
    fillPlaceholderPage(this, QStringLiteral("Title.Decoder"));
}
