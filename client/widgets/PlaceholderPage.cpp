// Puts a centred label with the page's title text on a page that is not built yet.

#include "client/widgets/PlaceholderPage.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "client/foundation/InitLanguage.h"

void fillPlaceholderPage(QFrame* page, const QString& titleKey) {
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(CInitLanguage::instance()->getString(titleKey), page);
    label->setObjectName(QStringLiteral("PlaceholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
