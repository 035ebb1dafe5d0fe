// The field codecs: numbers, texts, lists and raw tails in forms and in XML answer attributes.
// It runs past 600 lines: the form and the XML codecs read one field table and share its private
// helpers (values, lists, marks); it splits along that line when a third form comes.

#include "sdk/protocol/messages/CYQFieldCodec.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include <tinyxml.h>

#include "common/xml/XmlNesting.h"
#include "sdk/protocol/base/SdkLog.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Parses sign and magnitude; the magnitude saturates at the given limit (overflow flagged).
struct Magnitude {
    bool negative = false;
    bool overflow = false;
    uint64_t value = 0;
};

Magnitude ParseMagnitude(const char* s, size_t len, uint64_t limit) {
    Magnitude m;
    size_t i = 0;
    while (i < len && IsSpace(s[i])) {
        ++i;
    }
    if (i < len && (s[i] == '+' || s[i] == '-')) {
        m.negative = s[i] == '-';
        ++i;
    }
    for (; i < len && s[i] >= '0' && s[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(s[i] - '0');
        if (m.overflow || m.value > (limit - digit) / 10) {
            m.overflow = true;
            continue;
        }
        m.value = m.value * 10 + digit;
    }
    return m;
}

size_t BoundedLength(const char* text, size_t width) {
    return width == 0 ? 0 : strnlen(text, width - 1);
}

void StoreText(char* field, size_t width, CYQView v) {
    if (width == 0) {
        return;
    }
    const size_t n = v.size < width - 1 ? v.size : width - 1;
    memcpy(field, v.data, n);
    field[n] = '\0';
}

uint32_t& AuxWord(CYQMessage& msg, const CYQFieldDesc& f) {
    return *static_cast<uint32_t*>(f.aux(&msg));
}

// Value of an integer member widened the way the platform prints it: unsigned fields by zero
// extension, signed fields by sign extension.
int64_t WideValue(const void* p, CYQFieldType t) {
    switch (t) {
        case CYQFieldType::U8:
            return *static_cast<const uint8_t*>(p);
        case CYQFieldType::U16:
            return *static_cast<const uint16_t*>(p);
        case CYQFieldType::U32:
            return *static_cast<const uint32_t*>(p);
        case CYQFieldType::I8:
            return *static_cast<const int8_t*>(p);
        case CYQFieldType::I16:
            return *static_cast<const int16_t*>(p);
        case CYQFieldType::I32:
            return *static_cast<const int32_t*>(p);
        case CYQFieldType::I64:
            return *static_cast<const int64_t*>(p);
        case CYQFieldType::U64:
            return static_cast<int64_t>(*static_cast<const uint64_t*>(p));
        default:
            return 0;
    }
}

bool IsNumber(CYQFieldType t) {
    return t <= CYQFieldType::U64;
}

bool Is64(CYQFieldType t) {
    return t == CYQFieldType::I64 || t == CYQFieldType::U64;
}

// Stores a received number in the member's width (the low bits).
void StoreNumber(void* p, CYQFieldType t, CYQView v) {
    if (t == CYQFieldType::I64) {
        const int64_t x = CYQParseI64(v.data, v.size);
        memcpy(p, &x, sizeof x);
        return;
    }
    if (t == CYQFieldType::U64) {
        const uint64_t x = CYQParseU64(v.data, v.size);
        memcpy(p, &x, sizeof x);
        return;
    }
    const uint32_t x = CYQParseU32(v.data, v.size);
    switch (t) {
        case CYQFieldType::U8:
        case CYQFieldType::I8:
            *static_cast<uint8_t*>(p) = static_cast<uint8_t>(x);
            break;
        case CYQFieldType::U16:
        case CYQFieldType::I16:
            *static_cast<uint16_t*>(p) = static_cast<uint16_t>(x);
            break;
        default:
            *static_cast<uint32_t*>(p) = x;
            break;
    }
}

// Form print of a number: "%u" (or "%d" where asked) of the 32-bit widened value, 64-bit values
// signed.
void AppendFormNumber(std::string& out, const void* p, CYQFieldType t, bool signedPrint = false) {
    char buf[32];
    const int64_t v = WideValue(p, t);
    if (Is64(t)) {
        snprintf(buf, sizeof buf, "%" PRId64, v);
    } else if (signedPrint) {
        snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(static_cast<uint32_t>(v)));
    } else {
        snprintf(buf, sizeof buf, "%u", static_cast<uint32_t>(v));
    }
    out += buf;
}

// The low 32 bits of a time slot, as they travel.
void AppendTime(std::string& out, const uint64_t* slot) {
    const uint32_t low = static_cast<uint32_t>(*slot);
    AppendFormNumber(out, &low, CYQFieldType::U32);
}

void StoreTime(uint64_t* slot, CYQView v) {
    *slot = CYQParseU32(v.data, v.size);  // the high half is cleared
}

bool HoldsAny(const char* s, size_t n, const char* set) {
    for (size_t i = 0; i < n; ++i) {
        if (strchr(set, s[i]) != nullptr) {
            return true;
        }
    }
    return false;
}

// Characters a text value must not hold where it travels.
const char* Forbidden(CYQFormPlace place) {
    return place == CYQFormPlace::Query ? "& \r\n" : "&";
}

void AppendChanStr(std::string& out, const uint8_t* flags) {
    int last = -1;
    for (int i = 0; i < 32; ++i) {
        if (flags[i] != 0) {
            last = i;
        }
    }
    if (last < 0) {
        out += '0';
        return;
    }
    for (int i = 0; i <= last; ++i) {
        out += flags[i] != 0 ? '1' : '0';
    }
}

void ReadChanStr(uint8_t* flags, CYQView v) {
    for (size_t i = 0; i < 32 && i < v.size; ++i) {
        flags[i] = v.data[i] != '0' ? 1 : 0;
    }
}

// Bit i is the lowest bit of flag i.
uint32_t MaskOf(const uint8_t* flags) {
    uint32_t mask = 0;
    for (int i = 0; i < 32; ++i) {
        mask |= (flags[i] & 1u) << i;
    }
    return mask;
}

// Items "id=<value>" of the first count ids joined by sep; -1 when an id holds a character that
// would split the list or the pair around it.
int JoinIds(CYQMessage& msg, const CYQFieldDesc& f, char sep, const char* forbidden,
            std::string& out) {
    const char* ids = static_cast<const char*>(f.at(&msg));
    uint32_t n = AuxWord(msg, f);
    if (n > f.count) {
        n = f.count;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const char* id = ids + static_cast<size_t>(i) * f.width;
        const size_t len = BoundedLength(id, f.width);
        if (HoldsAny(id, len, forbidden)) {
            return -1;
        }
        if (i > 0) {
            out += sep;
        }
        out += "id=";
        out.append(id, len);
    }
    return 0;
}

// Writes one pair; -1 when the value cannot travel in the form.
int AppendPair(CYQMessage& msg, const CYQFieldDesc& f, std::string& out, CYQFormPlace place) {
    const void* p = f.type == CYQFieldType::Useless ? msg.useless : f.at(&msg);
    out += f.key;
    out += '=';
    if (IsNumber(f.type)) {
        AppendFormNumber(out, p, f.type, (f.flags & CYQFieldSigned) != 0);
        return 0;
    }
    switch (f.type) {
        case CYQFieldType::Text:
        case CYQFieldType::OptText:
        case CYQFieldType::Useless: {
            const char* s = static_cast<const char*>(p);
            const size_t len = BoundedLength(s, f.width);
            if (HoldsAny(s, len, Forbidden(place))) {
                return -1;
            }
            out.append(s, len);
            return 0;
        }
        case CYQFieldType::ChanStr:
            AppendChanStr(out, static_cast<const uint8_t*>(p));
            return 0;
        case CYQFieldType::BitMask: {
            const uint32_t mask = MaskOf(static_cast<const uint8_t*>(p));
            AppendFormNumber(out, &mask, CYQFieldType::U32);
            return 0;
        }
        case CYQFieldType::PipeList:
            return JoinIds(msg, f, '|', "|&", out);
        case CYQFieldType::RawTail:
        case CYQFieldType::TailBytes: {
            const uint32_t len = AuxWord(msg, f);
            const char* bytes = static_cast<const char*>(p);
            if (len > f.width ||
                (f.type == CYQFieldType::TailBytes && memchr(bytes, '&', len) != nullptr)) {
                return -1;
            }
            out.append(bytes, len);
            return 0;
        }
        case CYQFieldType::Time64: {
            const uint64_t* slots = static_cast<const uint64_t*>(p);
            for (uint32_t i = 0; i < f.count; ++i) {
                if (i > 0) {
                    out += '&';
                    out += f.key;
                    out += '=';
                }
                AppendTime(out, slots + i);
            }
            return 0;
        }
        default:
            return -1;
    }
}

void ReadPipeList(CYQMessage& msg, const CYQFieldDesc& f, CYQView v) {
    char* ids = static_cast<char*>(f.at(&msg));
    size_t pos = 0;
    for (uint32_t slot = 0; slot < f.count && pos <= v.size; ++slot) {
        const char* start = v.data + pos;
        const void* bar = memchr(start, '|', v.size - pos);
        const size_t n = bar ? static_cast<const char*>(bar) - start : v.size - pos;
        // Each item is "id=<value>": its first three characters are the key and '='.
        const CYQView value = n > 3 ? CYQView{start + 3, n - 3} : CYQView{start, 0};
        StoreText(ids + static_cast<size_t>(slot) * f.width, f.width, value);
        pos += n + 1;
    }
}

void ReadAmpList(CYQMessage& msg, const CYQFieldDesc& f, CYQView v) {
    char* ids = static_cast<char*>(f.at(&msg));
    size_t pos = 0;
    for (uint32_t slot = 0; slot < f.count && pos <= v.size; ++slot) {
        const char* start = v.data + pos;
        const void* amp = memchr(start, '&', v.size - pos);
        const size_t n = amp ? static_cast<const char*>(amp) - start : v.size - pos;
        char* id = ids + static_cast<size_t>(slot) * f.width;
        id[0] = '\0';
        const void* eq = memchr(start, '=', n);
        if (eq != nullptr) {
            const size_t k = static_cast<const char*>(eq) - start;
            const CYQView key = CYQTrim({start, k});
            if (key.size == 2 && memcmp(key.data, "id", 2) == 0) {
                StoreText(id, f.width, CYQTrim({start + k + 1, n - k - 1}));
            }
        }
        pos += n + 1;
    }
}

// Stores one received value into its field.
void StoreValue(CYQMessage& msg, const CYQFieldDesc& f, CYQView v) {
    if (f.type == CYQFieldType::Useless) {
        StoreText(msg.useless, sizeof msg.useless, v);
        return;
    }
    void* p = f.at(&msg);
    if (IsNumber(f.type)) {
        StoreNumber(p, f.type, v);
        return;
    }
    switch (f.type) {
        case CYQFieldType::Text:
        case CYQFieldType::OptText:
            StoreText(static_cast<char*>(p), f.width, v);
            break;
        case CYQFieldType::ChanStr:
            ReadChanStr(static_cast<uint8_t*>(p), v);
            break;
        case CYQFieldType::BitMask: {
            const uint32_t mask = CYQParseU32(v.data, v.size);
            for (int i = 0; i < 32; ++i) {
                static_cast<uint8_t*>(p)[i] = (mask >> i) & 1u;
            }
            break;
        }
        case CYQFieldType::PipeList:
            ReadPipeList(msg, f, v);
            break;
        case CYQFieldType::AmpList:
            ReadAmpList(msg, f, v);
            break;
        case CYQFieldType::Time64:
            StoreTime(static_cast<uint64_t*>(p), v);
            break;
        default:
            break;
    }
}

// Sets the fields marked Clear to 0 ahead of a read.
void ClearMarked(CYQMessage& msg, const CYQFieldList& list) {
    for (size_t i = 0; i < list.count; ++i) {
        const CYQFieldDesc& f = list.fields[i];
        if ((f.flags & CYQFieldClear) != 0 && f.type != CYQFieldType::Useless) {
            memset(f.at(&msg), 0, static_cast<size_t>(f.width));
        }
    }
}

bool Readable(const CYQFieldDesc& f) {
    return (f.flags & CYQFieldNoRead) == 0;
}

const CYQFieldDesc* FindField(const CYQFieldList& list, CYQView key) {
    for (size_t i = 0; i < list.count; ++i) {
        const char* k = list.fields[i].key;
        if (Readable(list.fields[i]) && strlen(k) == key.size &&
            memcmp(k, key.data, key.size) == 0) {
            return &list.fields[i];
        }
    }
    return nullptr;
}

// A raw tail: the value is the next len bytes after '=', taken as they are (never trimmed: they
// are data), at most the member's size and at most the bytes present. The length member is set
// to the number of bytes stored. Returns the position after the value.
size_t ReadRawTail(CYQMessage& msg, const CYQFieldDesc& f, CYQView text, size_t valueStart) {
    uint32_t& len = AuxWord(msg, f);
    size_t n = len;
    const size_t present = text.size - valueStart;
    if (n > present) {
        n = present;
    }
    const size_t end = valueStart + n;
    if (n > f.width) {
        n = f.width;
    }
    memcpy(f.at(&msg), text.data + valueStart, n);
    len = static_cast<uint32_t>(n);
    return end;
}

// After a read: each TailBytes field takes exactly the length its length field announces, from
// the untrimmed value of its pair (none: no bytes). -1 when the length exceeds the field or those
// bytes.
int TakeTailBytes(CYQMessage& msg, const CYQFieldList& list, const CYQView* values) {
    for (size_t i = 0; i < list.count; ++i) {
        const CYQFieldDesc& f = list.fields[i];
        if (f.type != CYQFieldType::TailBytes) {
            continue;
        }
        const uint32_t len = AuxWord(msg, f);
        if (len > f.width || len > values[i].size) {
            return -1;
        }
        memcpy(f.at(&msg), values[i].data, len);
    }
    return 0;
}

}  // namespace

uint32_t CYQParseU32(const char* text, size_t len) {
    if (text == nullptr) {
        return 0;
    }
    const Magnitude m = ParseMagnitude(text, len, UINT32_MAX);
    if (m.overflow) {
        return UINT32_MAX;
    }
    const uint32_t v = static_cast<uint32_t>(m.value);
    return m.negative ? 0u - v : v;
}

uint64_t CYQParseU64(const char* text, size_t len) {
    if (text == nullptr) {
        return 0;
    }
    const Magnitude m = ParseMagnitude(text, len, UINT64_MAX);
    if (m.overflow) {
        return UINT64_MAX;
    }
    return m.negative ? 0 - m.value : m.value;
}

uint32_t CYQParseU32(const char* text) {
    return text == nullptr ? 0 : CYQParseU32(text, strlen(text));
}

int64_t CYQParseI64(const char* text, size_t len) {
    if (text == nullptr) {
        return 0;
    }
    const Magnitude m = ParseMagnitude(text, len, static_cast<uint64_t>(INT64_MAX) + 1);
    if (m.negative) {
        return m.overflow ? INT64_MIN : static_cast<int64_t>(0 - m.value);
    }
    return m.overflow || m.value > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX
                                                                    : static_cast<int64_t>(m.value);
}

CYQView CYQTrim(CYQView v) {
    while (v.size > 0 && CYQIsBlank(v.data[v.size - 1])) {
        --v.size;
    }
    while (v.size > 0 && CYQIsBlank(v.data[0])) {
        ++v.data;
        --v.size;
    }
    return v;
}

int CYQWriteForm(CYQMessage& msg, const CYQFieldList& list, std::string& out, CYQFormPlace place,
                 bool trailingAmp) {
    bool first = true;
    for (size_t i = 0; i < list.count; ++i) {
        const CYQFieldDesc& f = list.fields[i];
        if ((f.flags & CYQFieldNoWrite) != 0 ||
            (f.type == CYQFieldType::OptText && static_cast<const char*>(f.at(&msg))[0] == '\0')) {
            continue;
        }
        if (!first) {
            out += '&';
        }
        first = false;
        if (AppendPair(msg, f, out, place) != 0) {
            return -1;
        }
    }
    if (trailingAmp && !first) {
        out += '&';
    }
    return 0;
}

int CYQReadForm(CYQMessage& msg, const CYQFieldList& list, CYQView text, size_t tokenRoom) {
    ClearMarked(msg, list);
    // Per field of the list: slots of a Time64 array already taken, the value of a TailBytes pair
    // (on the stack for the lists of this protocol, on the heap for a longer one).
    constexpr size_t kOnStack = 64;
    uint32_t takenOnStack[kOnStack];
    CYQView tailsOnStack[kOnStack];
    std::vector<uint32_t> takenOnHeap;
    std::vector<CYQView> tailsOnHeap;
    uint32_t* taken = takenOnStack;
    CYQView* tails = tailsOnStack;
    if (list.count > kOnStack) {
        takenOnHeap.resize(list.count);
        tailsOnHeap.resize(list.count);
        taken = takenOnHeap.data();
        tails = tailsOnHeap.data();
    }
    for (size_t i = 0; i < list.count; ++i) {
        taken[i] = 0;
        tails[i] = {text.data, 0};
    }
    size_t pos = 0;
    while (pos < text.size) {
        const char* start = text.data + pos;
        const void* amp = memchr(start, '&', text.size - pos);
        const size_t tokenLen = amp ? static_cast<const char*>(amp) - start : text.size - pos;
        const void* eq = memchr(start, '=', tokenLen);
        const CYQFieldDesc* f = nullptr;
        size_t k = 0;
        if (eq != nullptr) {  // empty tokens and tokens without '=' are skipped
            k = static_cast<const char*>(eq) - start;
            f = FindField(list, CYQTrim({start, k}));
        }
        if (f != nullptr && f->type == CYQFieldType::RawTail) {
            pos = ReadRawTail(msg, *f, text, pos + k + 1);
            continue;
        }
        if (f != nullptr && f->type == CYQFieldType::TailBytes) {
            tails[static_cast<size_t>(f - list.fields)] = {start + k + 1, tokenLen - k - 1};
        } else if (f != nullptr) {
            const bool whole = (f->flags & CYQFieldWhole) != 0;
            const size_t n = whole || tokenLen <= tokenRoom ? tokenLen : tokenRoom;
            const CYQView value = k < n ? CYQTrim({start + k + 1, n - k - 1}) : CYQView{start, 0};
            if (f->type == CYQFieldType::Time64) {
                uint32_t& slot = taken[static_cast<size_t>(f - list.fields)];
                if (k < n && slot < f->count) {
                    StoreTime(static_cast<uint64_t*>(f->at(&msg)) + slot, value);
                }
                ++slot;
            } else if (k < n) {
                StoreValue(msg, *f, value);
            }
        }
        pos += tokenLen + 1;
    }
    return TakeTailBytes(msg, list, tails);
}

bool CYQRestValue(CYQView text, const char* key, CYQView* value, CYQView* before) {
    const size_t keyLen = strlen(key);
    size_t pos = 0;
    while (pos < text.size) {
        const char* start = text.data + pos;
        const void* amp = memchr(start, '&', text.size - pos);
        const size_t tokenLen = amp ? static_cast<const char*>(amp) - start : text.size - pos;
        const void* eq = memchr(start, '=', tokenLen);
        if (eq != nullptr) {
            const size_t k = static_cast<const char*>(eq) - start;
            const CYQView name = CYQTrim({start, k});
            if (name.size == keyLen && memcmp(name.data, key, keyLen) == 0) {
                const size_t from = pos + k + 1;
                *before = {text.data, pos};
                *value = CYQTrim({text.data + from, strnlen(text.data + from, text.size - from)});
                return true;
            }
        }
        pos += tokenLen + 1;
    }
    *before = text;
    *value = {text.data, 0};
    return false;
}

namespace {

std::string XmlNumber(const void* p, const CYQFieldDesc& f) {
    char buf[32];
    const int64_t v = WideValue(p, f.type);
    if (Is64(f.type)) {
        snprintf(buf, sizeof buf, "%" PRId64, v);
    } else if ((f.flags & CYQFieldSigned) != 0) {
        snprintf(buf, sizeof buf, "%d", static_cast<int32_t>(static_cast<uint32_t>(v)));
    } else {
        snprintf(buf, sizeof buf, "%u", static_cast<uint32_t>(v));
    }
    return buf;
}

void AddChildren(CYQMessage& msg, const CYQFieldDesc& f, TiXmlElement& body) {
    const uint32_t* values = static_cast<const uint32_t*>(f.at(&msg));
    uint32_t n = AuxWord(msg, f);
    if (n > f.count) {
        n = f.count;
    }
    for (uint32_t i = 0; i < n; ++i) {
        char buf[16];
        snprintf(buf, sizeof buf, "%u", values[i]);
        TiXmlElement* child = new TiXmlElement(f.key);
        child->LinkEndChild(new TiXmlText(buf));
        body.LinkEndChild(child);
    }
}

// The device list of an answer is built in 6400 bytes.
constexpr size_t kAmpListRoom = 6399;

int AddAttribute(CYQMessage& msg, const CYQFieldDesc& f, TiXmlElement& body) {
    if ((f.flags & CYQFieldNoWrite) != 0) {
        return 0;
    }
    if (f.type == CYQFieldType::Useless) {
        body.SetAttribute(f.key, msg.useless);
        return 0;
    }
    const void* p = f.at(&msg);
    if (IsNumber(f.type)) {
        body.SetAttribute(f.key, XmlNumber(p, f).c_str());
        return 0;
    }
    switch (f.type) {
        case CYQFieldType::Text:
        case CYQFieldType::OptText: {
            const char* s = static_cast<const char*>(p);
            body.SetAttribute(f.key, std::string(s, BoundedLength(s, f.width)).c_str());
            return 0;
        }
        case CYQFieldType::AmpList: {
            std::string list;
            if (JoinIds(msg, f, '&', "&", list) != 0 || list.size() > kAmpListRoom) {
                return -1;
            }
            body.SetAttribute(f.key, list.c_str());
            return 0;
        }
        case CYQFieldType::ChildList:
            AddChildren(msg, f, body);
            return 0;
        default:
            return -1;
    }
}

void ReadChildren(CYQMessage& msg, const CYQFieldDesc& f, const TiXmlElement& body) {
    uint32_t& count = AuxWord(msg, f);
    uint32_t* values = static_cast<uint32_t*>(f.at(&msg));
    if (count > f.count) {
        count = f.count;
    }
    uint32_t taken = 0;
    for (const TiXmlElement* e = body.FirstChildElement(f.key); e != nullptr && taken < count;
         e = e->NextSiblingElement(f.key)) {
        values[taken++] = CYQParseU32(e->GetText());
    }
}

}  // namespace

int CYQWriteXml(CYQMessage& msg, const CYQFieldList& list, std::string& out) {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* body = new TiXmlElement("body");
    doc.LinkEndChild(body);
    for (size_t i = 0; i < list.count; ++i) {
        if (AddAttribute(msg, list.fields[i], *body) != 0) {
            return -1;
        }
    }
    TiXmlPrinter printer;
    doc.Accept(&printer);
    out.assign(printer.CStr(), printer.Size());
    return 0;
}

namespace {

// The attributes of a short answer read without a document tree.
struct FlatAttribute {
    CYQView name;
    CYQView value;
};
constexpr size_t kMaxFlatAttributes = 16;

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Characters of an attribute value taken as they stand: printable ASCII without markup or
// entities.
bool IsPlainValueChar(char c) {
    return c >= ' ' && c < 0x7f && c != '&' && c != '<' && c != '"';
}

const char* SkipXmlSpace(const char* p, const char* end) {
    while (p < end && IsXmlSpace(*p)) {
        ++p;
    }
    return p;
}

// Reads the answers as printed here, in the one form that needs no tree: the declaration, then
// a "body" element closed by "/>" whose attributes are name="plain value" pairs with distinct
// names, then only blanks. Anything else (children, entities, other quoting, other characters,
// more attributes than kMaxFlatAttributes) is left to the full parser; what this form yields is
// what the full parser yields for it. text ends at its first NUL, as the parser reads it.
// Whether one of the first n attributes has the name.
bool Repeats(const FlatAttribute* attributes, size_t n, CYQView name) {
    for (size_t i = 0; i < n; ++i) {
        if (attributes[i].name.size == name.size &&
            memcmp(attributes[i].name.data, name.data, name.size) == 0) {
            return true;
        }
    }
    return false;
}

bool ReadFlatBody(CYQView text, FlatAttribute* attributes, size_t* count) {
    static constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
    static constexpr size_t kDeclarationSize = sizeof kDeclaration - 1;
    const char* p = text.data;
    const char* end = text.data + strnlen(text.data, text.size);
    p = SkipXmlSpace(p, end);
    if (static_cast<size_t>(end - p) < kDeclarationSize ||
        memcmp(p, kDeclaration, kDeclarationSize) != 0) {
        return false;
    }
    p = SkipXmlSpace(p + kDeclarationSize, end);
    if (end - p < 6 || memcmp(p, "<body", 5) != 0) {
        return false;
    }
    p += 5;
    size_t n = 0;
    for (;;) {
        const char* name = p;
        p = SkipXmlSpace(p, end);
        if (p == end) {
            return false;
        }
        if (*p == '/') {
            break;
        }
        if (p == name || !IsNameStart(*p) || n == kMaxFlatAttributes) {
            return false;  // no blank before the name, or no name
        }
        name = p;
        while (p < end && IsNameChar(*p)) {
            ++p;
        }
        const CYQView key{name, static_cast<size_t>(p - name)};
        if (end - p < 2 || p[0] != '=' || p[1] != '"') {
            return false;
        }
        p += 2;
        const char* value = p;
        while (p < end && IsPlainValueChar(*p)) {
            ++p;
        }
        if (p == end || *p != '"') {
            return false;
        }
        if (Repeats(attributes, n, key)) {
            return false;  // a repeated name is an error of the full parser
        }
        attributes[n++] = {key, {value, static_cast<size_t>(p - value)}};
        ++p;
    }
    if (end - p < 2 || p[1] != '>') {
        return false;
    }
    if (SkipXmlSpace(p + 2, end) != end) {
        return false;
    }
    *count = n;
    return true;
}

bool HasChildList(const CYQFieldList& list) {
    for (size_t i = 0; i < list.count; ++i) {
        if (list.fields[i].type == CYQFieldType::ChildList) {
            return true;
        }
    }
    return false;
}

// Stores the attributes of the "body" element; value(key) gives an attribute's text or null.
// The element's children are read apart.
template <class Lookup>
void StoreAttributes(CYQMessage& msg, const CYQFieldList& list, Lookup value) {
    ClearMarked(msg, list);
    for (size_t i = 0; i < list.count; ++i) {
        const CYQFieldDesc& f = list.fields[i];
        if (f.type == CYQFieldType::ChildList) {
            AuxWord(msg, f) = 0;  // the count is announced by its own attribute
        }
    }
    for (size_t i = 0; i < list.count; ++i) {
        const CYQFieldDesc& f = list.fields[i];
        if (f.type == CYQFieldType::ChildList || !Readable(f)) {
            continue;
        }
        CYQView v{nullptr, 0};
        if (!value(f.key, &v)) {
            continue;
        }
        if (f.type == CYQFieldType::AmpList && v.size > kAmpListRoom) {
            v.size = kAmpListRoom;
        }
        StoreValue(msg, f, v);
    }
}

}  // namespace

int CYQReadXml(CYQMessage& msg, const CYQFieldList& list, CYQView text) {
    FlatAttribute flat[kMaxFlatAttributes];
    size_t flatCount = 0;
    if (!HasChildList(list) && ReadFlatBody(text, flat, &flatCount)) {
        StoreAttributes(msg, list, [&](const char* key, CYQView* v) {
            const size_t keyLen = strlen(key);
            for (size_t i = 0; i < flatCount; ++i) {
                if (flat[i].name.size == keyLen && memcmp(flat[i].name.data, key, keyLen) == 0) {
                    *v = flat[i].value;
                    return true;
                }
            }
            return false;
        });
        return 0;
    }
    // TinyXML reads NUL-terminated text: parse a terminated copy of exactly the body bytes.
    const std::string copy(text.data, text.size);
    TiXmlDocument doc;
    // TinyXML recurses once per open element and over-reads unterminated markup: such text from
    // a peer is refused before it reaches the parser.
    if (xmlnesting::ScanXmlNesting(copy.c_str()) != xmlnesting::ScanResult::kFine) {
        sdklog::Line("Error in : %s\n", "nesting too deep or markup unterminated");
        return -1;
    }
    doc.Parse(copy.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (doc.Error()) {
        sdklog::Line("Error in %s: %s\n", doc.Value(), doc.ErrorDesc());
        return -1;
    }
    const TiXmlElement* body = doc.FirstChildElement("body");
    if (body == nullptr) {
        return -1;
    }
    StoreAttributes(msg, list, [&](const char* key, CYQView* v) {
        const char* value = body->Attribute(key);
        if (value == nullptr) {
            return false;
        }
        *v = {value, strlen(value)};
        return true;
    });
    for (size_t i = 0; i < list.count; ++i) {
        if (list.fields[i].type == CYQFieldType::ChildList) {
            ReadChildren(msg, list.fields[i], *body);
        }
    }
    return 0;
}
