#pragma once
// The skin's colours and style-sheet variables read from "skin.xml".

#include <QColor>
#include <QIcon>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

// Skin colours and style-sheet variables.
//
// A skin folder holds "skin.xml", whose <Color> entries are named values: each is a style-sheet
// variable, and four of them ("#Text", "#Title", "#CtrlBack", "#Video") are the colours of the
// skin roles that widgets paint with. The tables are filled once at start (loadSkinColors, on
// the GUI thread, before other threads exist) and only read afterwards.

enum SkinRole { SkinRoleText = 0, SkinRoleTitle = 1, SkinRoleCtrlBack = 2, SkinRoleVideo = 3 };

// Reads skin.xml into the tables (which are emptied first). A file that is missing, empty, not
// well-formed or nested deeper than the common XML guard allows opens a warning box and leaves
// both tables empty. An entry without a name or a value, or with an empty name, is skipped.
void loadSkinColors(const QString& path);

// The role's colour when the skin gave a valid one, else Qt::darkGreen.
QColor skinColor(int role);
QColor skinTextColor();
QColor skinTitleColor();

// Sets the colour from a colour text ("#RRGGBB" with blanks around it allowed, or "rgb(r,g,b)"
// in any case); any other text leaves the colour unchanged. Parsed colours are opaque. A pair
// of the "#" form that is not exactly two hexadecimal digits counts as 0.
void parseSkinColor(const QString& text, QColor& color);

// Replaces every skin variable in the style sheet by its value (names in ascending order,
// case-sensitive), then "@skinpath" by the skin folder.
void applySkinVariables(QString& styleSheet);

// The application style sheet of the chosen skin: the file at
// CInitLanguage::styleSheetPath() read as UTF-8, with applySkinVariables() run over it; empty
// when the file cannot be read.
QString skinStyleSheet();

// The skin variables by name, in ascending order.
const QMap<QString, QString>& skinVariables();

// Paints the icon centred in the rectangle over a blurred shadow of the given radius, colour
// and offset. The composed picture is kept in QPixmapCache. GUI thread only.
void paintShadowedIcon(const QIcon& icon, const QRect& rect, QPainter* painter, QIcon::Mode mode,
                       int radius, const QColor& shadowColor, const QPoint& offset);

// Blurs the alpha channel of a premultiplied ARGB image in place (three box passes each way).
void blurImageAlpha(QImage& image, int radius);
