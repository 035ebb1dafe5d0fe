#pragma once
// CLanguageTranslator: Qt's translations of the client's forms and fixed texts from the
// language file.

#include <QTranslator>

// Answers QCoreApplication::translate(context, source) with the UI text of the key
// "<context>.<source>" of the chosen language file (a form's Chinese source text as its key), so
// that the texts of a form that has a translation context show in the chosen language; a text the
// file does not hold keeps its source text. Installed by startFoundationWidgets(). Any thread, as
// CInitLanguage::getString().
class CLanguageTranslator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override { return false; }
};
