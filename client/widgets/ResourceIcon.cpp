// Looks for the icon in the compiled-in images folder, then in its win folder.

#include "client/widgets/ResourceIcon.h"

#include <QFile>

#include "client/widgets/WidgetResources.h"

QIcon resourceIcon(const QString& fileName) {
    ensureWidgetResources();
    for (const char* folder : {":/Resources/images/", ":/Resources/images/win/"}) {
        const QString path = QLatin1String(folder) + fileName;
        if (QFile::exists(path))
            return QIcon(path);
    }
    return QIcon();
}
