#pragma once
// Tool tips as a person meets them: the tip a hover (a tool-tip event) opens over a widget, and
// what the tip reads as on screen.

#include <QApplication>
#include <QHelpEvent>
#include <QPoint>
#include <QString>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace sendral::test {

// A server-supplied name that Qt would take for rich text whose image is a file read whole.
inline const char kImageTagName[] = "Bus 7 <img src=\"/dev/zero\">";
// The same name as an XML attribute value holds it.
inline const char kImageTagNameXml[] = "Bus 7 &lt;img src=&quot;/dev/zero&quot;&gt;";

// Sends a tool-tip event at `at` (the widget's coordinates) and answers the tip it opened, or
// an empty text when none is open.
inline QString HoverTip(QWidget* widget, const QPoint& at) {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// What a tip reads as: the text itself when Qt shows it as plain text, else what its markup
// shows. Markup with an image (which Qt would load) reads as "<image>".
inline QString TipReadsAs(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    if (tip.contains(QLatin1String("<img"), Qt::CaseInsensitive)) {
        return QStringLiteral("<image>");
    }
    QTextDocument document;
    document.setHtml(tip);
    QString text = document.toPlainText();
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

}  // namespace sendral::test
