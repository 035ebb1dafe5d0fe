// The on-screen text's scalable font: found once through fontconfig, its glyphs rendered by
// FreeType and kept per character and size.

#include "platform/players/OsdFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sendral::players {
namespace {

// One rendered character at one pixel height. The defaults describe an empty glyph that draws
// nothing and does not move the pen, which is what a character that fails to load is cached as.
struct CachedGlyph {
    int left = 0;     // from the pen to the bitmap's left edge
    int top = 0;      // from the baseline up to the bitmap's top edge
    int advance = 0;  // pen move, pixels
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // rows × width, 0 to 255
};

// The one face of the process, guarded by its lock (FreeType faces are not thread-safe).
class Face {
public:
    // The static local is built on the first call, once even when several threads arrive together,
    // so the font search happens when text is first needed.
    static Face& instance() {
        static Face face;
        return face;
    }
    // Taken by the two public functions for their whole run. The members do not lock by
    // themselves, so a new caller must hold it before using them.
    std::mutex lock;
    // Must be true before glyph() or metrics() is called, as both dereference m_face.
    bool loaded() const { return m_face != nullptr; }
    // The characters of the 8-bit text (GB18030), at most as many as its bytes.
    std::vector<uint32_t> decode(const char* text);
    // The reference stays valid after later calls: a std::map does not move its elements, and
    // nothing erases them.
    const CachedGlyph& glyph(uint32_t code, int pixelHeight);
    // Ascender and line height at that pixel height.
    void metrics(int pixelHeight, int* ascender, int* lineHeight);

private:
    Face();
    ~Face();
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    iconv_t m_toWide = reinterpret_cast<iconv_t>(-1);
    // The pixel height last set on the face; 0 makes the first metrics() call set one.
    int m_size = 0;
    std::map<std::pair<uint32_t, int>, CachedGlyph> m_glyphs;
};

// Returns the path of the best matching font file, or an empty string when fontconfig fails. The
// index is written only when a file was found, so the caller sets it to 0 beforehand.
std::string FontFile(int* index) {
    std::string file;
    if (!FcInit()) {
        return file;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
    if (pattern == nullptr) {
        return file;
    }
    // Both substitutions must come before the match: fontconfig relies on them to apply the
    // configured aliases, such as the one behind sans-serif, and to fill in defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* path = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        // The path string belongs to the match pattern, so it is copied before the pattern is
        // destroyed.
        file = reinterpret_cast<const char*>(path);
        // A font collection holds several faces in one file; the index tells FreeType which of
        // them was matched.
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch) {
            *index = 0;
        }
    }
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

Face::Face() {
    int index = 0;
    const std::string file = FontFile(&index);
    // Each early return leaves m_face null, so loaded() stays false for the life of the process;
    // the search is not repeated.
    if (file.empty() || FT_Init_FreeType(&m_library) != 0) {
        return;
    }
    if (FT_New_Face(m_library, file.c_str(), index, &m_face) != 0) {
        m_face = nullptr;
        return;
    }
    // If this fails, m_toWide holds iconv's error value again and decode() falls back to single
    // bytes.
    m_toWide = iconv_open("WCHAR_T", "GB18030");
}

Face::~Face() {
    if (m_toWide != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(m_toWide);
    }
    // The face goes before the library, since FT_Done_FreeType also destroys the faces still open
    // in it.
    if (m_face != nullptr) {
        FT_Done_Face(m_face);
    }
    if (m_library != nullptr) {
        FT_Done_FreeType(m_library);
    }
}

std::vector<uint32_t> Face::decode(const char* text) {
    std::vector<uint32_t> codes;
    const size_t length = std::strlen(text);
    if (m_toWide == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter each byte counts as its own character code: ASCII text is still
        // right, while a two-byte character turns into two codes.
        for (size_t i = 0; i < length; ++i) {
            codes.push_back(static_cast<unsigned char>(text[i]));
        }
        return codes;
    }
    std::vector<char> in(text, text + length);
    static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wide characters are UTF-32");
    std::vector<uint32_t> out(length + 1);
    char* from = in.data();
    size_t left = in.size();
    char* to = reinterpret_cast<char*>(out.data());
    size_t room = out.size() * sizeof(uint32_t);
    // The converter is shared by all texts; this call puts it back into its initial state, so a
    // text cut off earlier cannot affect this one.
    iconv(m_toWide, nullptr, nullptr, nullptr, nullptr);
    while (left > 0) {
        // iconv moves from, left, to and room as it goes. On an error they stand at the offending
        // byte, so the loop resumes there and keeps what was already converted.
        if (iconv(m_toWide, &from, &left, &to, &room) != static_cast<size_t>(-1)) {
            break;
        }
        // EILSEQ is an invalid sequence and EINVAL a character cut off at the end; both are
        // repaired below. Another error, such as a full output buffer, ends the loop with what
        // there is.
        if (errno != EILSEQ && errno != EINVAL) {
            break;
        }
        // A byte that starts no character shows as a question mark and is passed over.
        const size_t done = static_cast<size_t>(to - reinterpret_cast<char*>(out.data())) / 4;
        // For 'A', 0xFF, 'B' iconv stops after writing the A, so done is 1; the question mark goes
        // to out[1] and the next round converts the B, giving three codes.
        out[done] = '?';
        to += 4;
        room -= 4;
        ++from;
        --left;
        if (room < 4) {
            break;
        }
    }
    const size_t count = static_cast<size_t>(to - reinterpret_cast<char*>(out.data())) / 4;
    codes.assign(out.begin(), out.begin() + static_cast<long>(count));
    return codes;
}

void Face::metrics(int pixelHeight, int* ascender, int* lineHeight) {
    if (m_size != pixelHeight) {
        FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelHeight));
        m_size = pixelHeight;
    }
    *ascender = static_cast<int>(m_face->size->metrics.ascender >> 6);
    // FreeType gives these in 1/64 pixel, with a negative descender. An ascender of 1856 and a
    // descender of -448 make (1856 + 448) >> 6 = 36 pixels.
    const FT_Size_Metrics& m = m_face->size->metrics;
    *lineHeight = static_cast<int>((m.ascender - m.descender) >> 6);
}

const CachedGlyph& Face::glyph(uint32_t code, int pixelHeight) {
    const auto key = std::make_pair(code, pixelHeight);
    auto found = m_glyphs.find(key);
    if (found != m_glyphs.end()) {
        return found->second;
    }
    CachedGlyph g;
    int ascender = 0, line = 0;
    // Called for its side effect: it sets the face to this height before the glyph is rendered.
    // The two results are not used here.
    metrics(pixelHeight, &ascender, &line);
    // On failure the empty glyph is still stored below, so a character that cannot be loaded is
    // not tried again at this height.
    if (FT_Load_Char(m_face, code, FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot slot = m_face->glyph;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<int>(slot->advance.x >> 6);
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
        for (int row = 0; row < g.rows; ++row) {
            // Rows in FreeType's bitmap lie pitch bytes apart, which can be more than the width;
            // the cached copy is packed without gaps.
            const uint8_t* src = slot->bitmap.buffer + static_cast<long>(row) * slot->bitmap.pitch;
            std::copy(src, src + g.width, g.coverage.begin() + static_cast<long>(row) * g.width);
        }
    }
    return m_glyphs.emplace(key, std::move(g)).first->second;
}

}  // namespace

// Width is the sum of the pen moves and height is one line, as the text is not broken. On false
// neither output is written.
bool MeasureOsdGlyphs(const char* text, int pixelHeight, int* width, int* height) {
    Face& face = Face::instance();
    std::lock_guard<std::mutex> guard(face.lock);
    if (!face.loaded()) {
        return false;
    }
    int ascender = 0;
    face.metrics(pixelHeight, &ascender, height);
    *width = 0;
    // The glyphs rendered here stay cached, so drawing the same text afterwards at the same height
    // only looks them up.
    for (uint32_t code : face.decode(text)) {
        *width += face.glyph(code, pixelHeight).advance;
    }
    return true;
}

bool DrawOsdGlyphs(uint8_t* bgra, int width, int height, int stride, int x, int y, const char* text,
                   int pixelHeight, uint32_t colorRef) {
    Face& face = Face::instance();
    std::lock_guard<std::mutex> guard(face.lock);
    if (!face.loaded()) {
        return false;
    }
    const int colour[3] = {static_cast<int>((colorRef >> 16) & 0xff),
                           static_cast<int>((colorRef >> 8) & 0xff),
                           static_cast<int>(colorRef & 0xff)};  // B, G, R
    int ascender = 0, line = 0;
    face.metrics(pixelHeight, &ascender, &line);
    int pen = x;
    for (uint32_t code : face.decode(text)) {
        const CachedGlyph& g = face.glyph(code, pixelHeight);
        const int left = pen + g.left;
        // y is the top of the line, so the baseline lies at y + ascender. With y = 100, an
        // ascender of 29 and a glyph top of 24 the bitmap starts at row 105.
        const int top = y + ascender - g.top;
        for (int row = 0; row < g.rows; ++row) {
            const int py = top + row;
            // Clipping is done per row and per pixel, so text may lie partly or wholly outside the
            // picture.
            if (py < 0 || py >= height) {
                continue;
            }
            uint8_t* out = bgra + static_cast<size_t>(py) * stride;
            for (int col = 0; col < g.width; ++col) {
                const int px = left + col;
                const int a = g.coverage[static_cast<size_t>(row) * g.width + col];
                if (px < 0 || px >= width || a == 0) {
                    continue;
                }
                uint8_t* p = out + static_cast<size_t>(px) * 4;
                for (int i = 0; i < 3; ++i) {
                    // Weighted mean of text colour and picture: colour 255 over 55 at coverage 51
                    // gives (255 * 51 + 55 * 204) / 255 = 95.
                    p[i] = static_cast<uint8_t>((colour[i] * a + p[i] * (255 - a)) / 255);
                }
                p[3] = 255;
            }
        }
        pen += g.advance;
    }
    return true;
}

}  // namespace sendral::players
