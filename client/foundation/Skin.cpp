// Reads the skin's colours and style-sheet variables, and paints icons over a blurred shadow.

#include "client/foundation/Skin.h"

#include <tinyxml.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStringList>

#include <vector>

#include "client/foundation/InitLanguage.h"
#include "client/foundation/ModalBox.h"
#include "common/xml/XmlDocument.h"

namespace {

// Keeps one process-wide pair of tables, named style-sheet values and role colours, and paints
// icons over a blurred shadow. loadSkinColors empties and refills both tables; the colour getters
// and the style-sheet substitution only read them, without a lock, so loading must not overlap
// with them. A role's colour is simply one of the named values parsed as a colour text. The icon
// half shares nothing with the tables: it composes picture and shadow once, hands the result to
// QPixmapCache and draws from there.
struct SkinTables {
    QMap<QString, QString> variables;
    QMap<int, QColor> roleColors;
};

// Built on the first call, so no other static object's construction order matters. The language
// guards the construction only, not later changes to the maps.
SkinTables& tables() {
    static SkinTables skin;
    return skin;
}

// Roles in the order they are read; a role without a colour text keeps the colour of the role
// read before it.
struct RoleName {
    int role;
    const char* name;
};
// The order decides what a missing colour falls back to: with only "#Text" given, title, video and
// control background all take the text colour. The enum's numbers play no part.
constexpr RoleName kRoleOrder[] = {
    {SkinRoleText, "#Text"},
    {SkinRoleTitle, "#Title"},
    {SkinRoleVideo, "#Video"},
    {SkinRoleCtrlBack, "#CtrlBack"},
};

// Returns -1 rather than 0 for a non-digit, so that hexPair can tell it from a real zero.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// Exactly two hexadecimal digits; anything else in the pair ("+f", " f") counts as 0.
int hexPair(const QString& text, int position) {
    // The caller guarantees that position + 1 lies in the text; parseSkinColor's check for seven
    // characters allows 1, 3 and 5.
    const int high = hexDigit(text.at(position));
    const int low = hexDigit(text.at(position + 1));
    // "3C" gives 3 * 16 + 12 = 60.
    return high >= 0 && low >= 0 ? high * 16 + low : 0;
}

// A part that is no number counts as 0, but "-5" or "300" is returned as read, and setOpaque then
// refuses the whole colour.
int decimalPart(const QString& part) {
    bool ok = false;
    const int value = part.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// One channel out of range makes the colour invalid instead of leaving it unchanged; skinColor
// later answers dark green for it. Only the "rgb" form can get here with such a value.
void setOpaque(QColor& color, int red, int green, int blue) {
    const auto inRange = [](int v) { return v >= 0 && v <= 255; };
    if (inRange(red) && inRange(green) && inRange(blue)) {
        color.setRgb(red, green, blue, 255);
    } else {
        color = QColor();
    }
}

QString attributeText(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value != nullptr ? QString::fromUtf8(value) : QString();
}

void reportLoadFailure(const QString& path) {
    CInitLanguage* language = CInitLanguage::instance();
    showModalBox(ModalBoxKind::Warning, language->getString(QStringLiteral("Prompt")),
                 language->getString(QStringLiteral("file:%1 load failed!")).arg(path));
}

}  // namespace

void parseSkinColor(const QString& text, QColor& color) {
    const QString trimmed = text.trimmed();
    if (trimmed.size() == 7 && trimmed.startsWith(QLatin1Char('#'))) {
        setOpaque(color, hexPair(trimmed, 1), hexPair(trimmed, 3), hexPair(trimmed, 5));
        return;
    }
    // This form is tested on the untrimmed text, so it must start with the very first character.
    if (text.left(3).compare(QLatin1String("rgb"), Qt::CaseInsensitive) == 0) {
        QString rest = text;
        // The brackets go first, then the three letters: "rgb(10, 20, 30)" becomes "10, 20, 30",
        // whose blanks decimalPart trims.
        rest.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        const QStringList parts = rest.mid(3).split(QLatin1Char(','));
        if (parts.size() == 3) {
            setOpaque(color, decimalPart(parts[0]), decimalPart(parts[1]), decimalPart(parts[2]));
        }
    }
}

void loadSkinColors(const QString& path) {
    SkinTables& skin = tables();
    // Emptied before the file is opened, so that a failed load leaves no values of an earlier
    // skin.
    skin.variables.clear();
    skin.roleColors.clear();

    // Read behind the common nesting guard: a refused file counts as malformed.
    QFile file(path);
    TiXmlDocument document;
    if (!file.open(QIODevice::ReadOnly) ||
        !xmldoc::ParseXmlText(document, file.readAll().constData())) {
        reportLoadFailure(path);
        return;
    }
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* colors = root != nullptr ? root->FirstChildElement("Color") : nullptr;
    // A well-formed file without colours is no error: no warning box, and every role answers dark
    // green.
    if (colors == nullptr) {
        return;
    }
    // The tag names of the entries do not matter, only their attributes.
    for (const TiXmlElement* entry = colors->FirstChildElement(); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        // An empty name would put its value between every character of the style sheet.
        const QString name = attributeText(entry, "name");
        if (!name.isEmpty() && entry->Attribute("value") != nullptr) {
            // A name given twice keeps its last value. An empty value is kept too and removes the
            // name from the style sheet.
            skin.variables.insert(name, attributeText(entry, "value"));
        }
    }
    // Lives across the loop on purpose: a missing variable yields an empty text, which
    // parseSkinColor ignores, so the colour of the role before is stored again.
    QColor color;
    for (const RoleName& role : kRoleOrder) {
        parseSkinColor(skin.variables.value(QString::fromLatin1(role.name)), color);
        skin.roleColors.insert(role.role, color);
    }
}

QColor skinColor(int role) {
    // A role that is not in the table yields an invalid colour, the same as one the skin spelt
    // wrongly.
    const QColor color = tables().roleColors.value(role);
    return color.isValid() ? color : QColor(Qt::darkGreen);
}

QColor skinTextColor() {
    return skinColor(SkinRoleText);
}

QColor skinTitleColor() {
    return skinColor(SkinRoleTitle);
}

// The reference is to the live table, so a later loadSkinColors changes what the caller sees.
const QMap<QString, QString>& skinVariables() {
    return tables().variables;
}

void applySkinVariables(QString& styleSheet) {
    const QMap<QString, QString>& variables = tables().variables;
    for (auto it = variables.constBegin(); it != variables.constEnd(); ++it) {
        styleSheet.replace(it.key(), it.value());
    }
    // Runs last, so a variable's value may itself contain "@skinpath".
    styleSheet.replace(QStringLiteral("@skinpath"), CInitLanguage::instance()->skinPath());
}

QString skinStyleSheet() {
    QFile file(CInitLanguage::instance()->styleSheetPath());
    QString sheet;
    if (file.open(QIODevice::ReadOnly)) {
        sheet = QString::fromUtf8(file.readAll());
    }
    applySkinVariables(sheet);
    return sheet;
}

namespace {

// One box-blur pass over the alpha bytes of a line of `count` pixels, `stride` bytes apart.
void boxBlurLine(uchar* alpha, int count, int stride, int radius, std::vector<int>& scratch) {
    // The averages must come from the original values, while the line is overwritten in place. The
    // caller's vector is reused so that not every line allocates.
    scratch.assign(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
        scratch[static_cast<size_t>(i)] = alpha[i * stride];
    }
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        if (i >= 0 && i < count) {
            sum += scratch[static_cast<size_t>(i)];
        }
    }
    for (int i = 0; i < count; ++i) {
        alpha[i * stride] = static_cast<uchar>(sum / window);
        // The window slides by one pixel, dropping one value and taking in one, so the cost does
        // not grow with the radius.
        const int leaving = i - radius;
        const int entering = i + radius + 1;
        if (leaving >= 0) {
            sum -= scratch[static_cast<size_t>(leaving)];
        }
        if (entering < count) {
            sum += scratch[static_cast<size_t>(entering)];
        }
    }
}

}  // namespace

void blurImageAlpha(QImage& image, int radius) {
    if (radius <= 0 || image.isNull()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Alpha is the most significant byte of each 32-bit pixel.
    const int alphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;
    const int width = image.width();
    const int height = image.height();
    const int lineBytes = image.bytesPerLine();
    // Taken after the conversion, which may replace the buffer. bits() also detaches the image, so
    // copies sharing its pixels stay unblurred.
    uchar* bits = image.bits();
    std::vector<int> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            boxBlurLine(bits + y * lineBytes + alphaByte, width, 4, radius, scratch);
        }
        for (int x = 0; x < width; ++x) {
            boxBlurLine(bits + x * 4 + alphaByte, height, lineBytes, radius, scratch);
        }
    }
    // Colour channels of a premultiplied pixel may not exceed its alpha.
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = qAlpha(line[x]);
            // A pixel with red 200 whose alpha fell to 100 gets red 100. qRgba only packs the
            // bytes; it does not premultiply.
            line[x] =
                qRgba(qMin(qRed(line[x]), a), qMin(qGreen(line[x]), a), qMin(qBlue(line[x]), a), a);
        }
    }
}

namespace {

QImage greyed(const QImage& source) {
    // Without premultiplication the grey comes from the true colour, and transparency is left
    // alone.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return image;
}

QPixmap composeShadowedIcon(const QIcon& icon, const QRect& rect, QIcon::Mode mode, int radius,
                            const QColor& shadowColor, const QPoint& offset) {
    // Asked for in the normal state whatever the mode, as the disabled look is made below. An icon
    // may return less than the size asked for, so all later sizes come from the picture.
    QPixmap picture = icon.pixmap(rect.size(), QIcon::Normal, QIcon::Off);
    if (mode == QIcon::Disabled) {
        picture = QPixmap::fromImage(greyed(picture.toImage()));
    }
    const QSize size = picture.size();
    // Room for the blur on each side: a 16 x 16 picture with radius 6 gets 28 x 28.
    QPixmap cache(size + QSize(2 * radius, 2 * radius));
    cache.fill(Qt::transparent);

    QImage shadow(size.width() + 2 * radius, size.height() + 2 * radius + 1,
                  QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        // The block ends this painter before blurImageAlpha touches the image's bytes.
        QPainter copy(&shadow);
        copy.drawPixmap(radius, radius, picture);
    }
    blurImageAlpha(shadow, radius);
    {
        QPainter tint(&shadow);
        // Keeps the blurred alpha as the shape and takes the colour from the fill; a half
        // transparent shadow colour halves the shadow's strength.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shadow.rect(), shadowColor);
    }
    QPainter painter(&cache);
    painter.drawImage(0, 0, shadow);
    // The picture is shifted, not the shadow. An offset beyond the radius would push the picture
    // over the pixmap's edge.
    painter.drawPixmap(QPoint(radius, radius) + offset, picture);
    return cache;
}

}  // namespace

void paintShadowedIcon(const QIcon& icon, const QRect& rect, QPainter* painter, QIcon::Mode mode,
                       int radius, const QColor& shadowColor, const QPoint& offset) {
    const QString key = QStringLiteral("icon %0 %1 %2")
                            .arg(icon.cacheKey())
                            .arg(static_cast<int>(mode))
                            .arg(rect.height());
    QPixmap cache;
    // The cache may drop a pixmap at any time, so a miss is normal and composes it again.
    if (!QPixmapCache::find(key, &cache)) {
        cache = composeShadowedIcon(icon, rect, mode, radius, shadowColor, offset);
        QPixmapCache::insert(key, cache);
    }
    QRect target(QPoint(0, 0), cache.size());
    target.moveCenter(rect.center());
    // Taking the offset back puts the picture itself in the centre of the rectangle and leaves the
    // shadow displaced by the opposite of the offset.
    painter->drawPixmap(target.topLeft() - offset, cache);
}
