#pragma once
// Looks up an icon among the program's compiled-in pictures.

#include <QIcon>
#include <QString>

// Icon of the program's resources: ":/Resources/images/<name>", else
// ":/Resources/images/win/<name>", else a null icon.
QIcon resourceIcon(const QString& fileName);
