#pragma once
// Fills a configuration page that is not built yet with a label naming it.

class QFrame;
class QString;

// Gives a configuration page that is not built yet a centred label with the UI text of its
// title key, so that its tab shows what it stands for.
void fillPlaceholderPage(QFrame* page, const QString& titleKey);
