// Translations by context and source text, looked up as UI text keys of the language file.
#include "client/foundation/LanguageTranslator.h"

#include "client/foundation/InitLanguage.h"

QString CLanguageTranslator::translate(const char* context, const char* sourceText, const char*,
                                       int) const {
    if (!context || !sourceText || !*sourceText) {
        return QString();
    }
    const QString key =
        QString::fromUtf8(context) + QLatin1Char('.') + QString::fromUtf8(sourceText);
    const QString text = CInitLanguage::instance()->getString(key);
    return text == key ? QString() : text;
}
