#pragma once
// Field descriptors of the message classes and the two generic codecs built on them: the
// key=value form of request bodies and queries, and the attributes of an XML answer's "body"
// element. Every message class lists its fields once, in wire order, in a descriptor row; the
// codecs walk the row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "sdk/protocol/messages/CYQMessage.h"

// What a field holds and how it travels.
enum class CYQFieldType : uint8_t {
    U8,
    U16,
    U32,
    I8,
    I16,
    I32,
    I64,
    U64,
    Text,       // char[N]: at most N-1 characters
    OptText,    // char[N], written only when not empty
    Useless,    // the envelope's useless text (no member of the class)
    ChanStr,    // uint8_t[32] flags as "1001": one digit per channel up to the last set one
    BitMask,    // uint8_t[32] flags as a 32-bit number, bit i the lowest bit of flag i
    PipeList,   // char[N][W] ids as "id=A|id=B"; aux: the uint32 count of ids
    AmpList,    // char[N][W] ids as "id=A&id=B" inside one XML attribute; aux: the uint32 count
    ChildList,  // uint32_t[N] as child elements of "body"; aux: the uint32 count
    RawTail,    // char[N] of aux bytes (the uint32 length field): the last pair, raw bytes
    TailBytes,  // uint8_t[N] of aux bytes: the last pair, raw bytes without '&' (see CYQReadForm)
    Time64,     // uint64_t times (or an array of them) of which the low 32 bits travel; an array
                // travels as one pair per slot under the same key
};

enum CYQFieldFlag : uint8_t {
    CYQFieldSigned = 1,   // printed "%d" (otherwise unsigned), in XML and in forms
    CYQFieldWhole = 2,    // form decoding: the pair is read whole, not cut at the token room
    CYQFieldNoRead = 4,   // written, but a received value is not read
    CYQFieldNoWrite = 8,  // read when received, but never written
    CYQFieldClear = 16,   // set to 0 before a form or document is read: an absent value reads 0
};

using CYQFieldAccess = void* (*)(CYQMessage*);

struct CYQFieldDesc {
    const char* key;
    CYQFieldType type;
    uint8_t flags;
    uint32_t width;      // bytes of the member (of one element for lists of ids)
    uint32_t count;      // elements of a list member, 1 otherwise
    CYQFieldAccess at;   // the member inside a message object
    CYQFieldAccess aux;  // the count or length member of lists and raw tails
};

struct CYQFieldList {
    const CYQFieldDesc* fields;
    size_t count;
};

// Member access for the descriptor rows: the member M of the message class C.
template <class C, auto M>
void* CYQFieldAt(CYQMessage* m) {
    return &(static_cast<C*>(m)->*M);
}

// Compile-time check that a member's C++ type suits its field type.
template <class T>
constexpr bool CYQFieldTypeFits(CYQFieldType t) {
    using E = std::remove_all_extents_t<T>;
    constexpr size_t kRank = std::rank_v<T>;
    switch (t) {
        case CYQFieldType::U8:
            return std::is_same_v<T, uint8_t>;
        case CYQFieldType::U16:
            return std::is_same_v<T, uint16_t>;
        case CYQFieldType::U32:
            return std::is_same_v<T, uint32_t>;
        case CYQFieldType::I8:
            return std::is_same_v<T, int8_t>;
        case CYQFieldType::I16:
            return std::is_same_v<T, int16_t>;
        case CYQFieldType::I32:
            return std::is_same_v<T, int32_t>;
        case CYQFieldType::I64:
            return std::is_same_v<T, int64_t>;
        case CYQFieldType::U64:
            return std::is_same_v<T, uint64_t>;
        case CYQFieldType::Text:
        case CYQFieldType::OptText:
        case CYQFieldType::RawTail:
            return std::is_same_v<E, char> && kRank == 1;
        case CYQFieldType::ChanStr:
        case CYQFieldType::BitMask:
            return std::is_same_v<E, uint8_t> && kRank == 1 && std::extent_v<T> == 32;
        case CYQFieldType::PipeList:
        case CYQFieldType::AmpList:
            return std::is_same_v<E, char> && kRank == 2;
        case CYQFieldType::ChildList:
            return std::is_same_v<E, uint32_t> && kRank == 1;
        case CYQFieldType::TailBytes:
            return std::is_same_v<E, uint8_t> && kRank == 1;
        case CYQFieldType::Time64:
            return std::is_same_v<E, uint64_t> && kRank <= 1;
        case CYQFieldType::Useless:
            return false;
    }
    return false;
}

template <class T>
constexpr CYQFieldType CYQCheckedField(CYQFieldType t) {
    return CYQFieldTypeFits<T>(t) ? t : throw "member type does not suit the field type";
}

template <class T>
constexpr uint32_t CYQFieldWidth() {
    if constexpr (std::rank_v<T> == 2) {
        return sizeof(std::remove_extent_t<T>);
    } else {
        return sizeof(T);
    }
}

template <class T>
constexpr uint32_t CYQFieldCount() {
    if constexpr (std::rank_v<T> == 2) {
        return std::extent_v<T>;
    } else if constexpr ((std::is_same_v<std::remove_all_extents_t<T>, uint32_t> ||
                          std::is_same_v<std::remove_all_extents_t<T>, uint64_t>)&&std::rank_v<T> ==
                         1) {
        return std::extent_v<T>;
    } else {
        return 1;
    }
}

// Descriptor row helpers. They name the class through the alias "Self" of the row's scope.
#define CYQ_FIELD_FLAGS(member, key, type, flags)                                             \
    CYQFieldDesc {                                                                            \
        key, CYQCheckedField<decltype(Self::member)>(CYQFieldType::type), flags,              \
            CYQFieldWidth<decltype(Self::member)>(), CYQFieldCount<decltype(Self::member)>(), \
            &CYQFieldAt<Self, &Self::member>, nullptr                                         \
    }
#define CYQ_FIELD(member, key, type) CYQ_FIELD_FLAGS(member, key, type, 0)
// An XML attribute printed "%d".
#define CYQ_SIGNED(member, key, type) CYQ_FIELD_FLAGS(member, key, type, CYQFieldSigned)
// A field with a count or length member (lists of ids, raw tails).
#define CYQ_FIELD_AUX(member, key, type, flags, auxMember)                                    \
    CYQFieldDesc {                                                                            \
        key, CYQCheckedField<decltype(Self::member)>(CYQFieldType::type), flags,              \
            CYQFieldWidth<decltype(Self::member)>(), CYQFieldCount<decltype(Self::member)>(), \
            &CYQFieldAt<Self, &Self::member>, &CYQFieldAt<Self, &Self::auxMember>             \
    }
#define CYQ_USELESS_FLAGS(flags)                                        \
    CYQFieldDesc {                                                      \
        "useless", CYQFieldType::Useless, flags, 4, 1, nullptr, nullptr \
    }
#define CYQ_USELESS() CYQ_USELESS_FLAGS(0)

// Numbers as the platform reads them: leading blanks, an optional sign, decimal digits; a value
// above 32 bits saturates at 4294967295, a negative one wraps ("-1" reads 4294967295); no digits
// give 0.
uint32_t CYQParseU32(const char* text, size_t len);
uint32_t CYQParseU32(const char* text);
// 64-bit numbers with the same rules at 64 bits (signed values keep their sign).
int64_t CYQParseI64(const char* text, size_t len);
// Unsigned 64-bit numbers: the rules of CYQParseU32 at 64 bits ("-1" reads 2^64-1).
uint64_t CYQParseU64(const char* text, size_t len);

// A bounded byte view with the blank set of the platform's trimming (space, TAB, CR, LF, FF, BS).
struct CYQView {
    const char* data;
    size_t size;
};
CYQView CYQTrim(CYQView v);
inline bool CYQIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\b';
}

// Writes the pairs of the list, joined by '&' (the last without '&' unless trailingAmp), onto
// out; fields marked NoWrite are left out. Returns 0, or -1 when a value would break the form: a
// text or TailBytes value holding '&', a '|' inside a '|' list, (query) a blank or line break, or
// a raw length beyond its field.
enum class CYQFormPlace : uint8_t { Body, Query };
int CYQWriteForm(CYQMessage& msg, const CYQFieldList& list, std::string& out, CYQFormPlace place,
                 bool trailingAmp);

// Reads the pairs of text into the fields of the list: tokens cut at '&' (empty ones skipped),
// each cut at tokenRoom characters unless its field is read whole, split at the first '=',
// trimmed, keys compared with case; other keys are skipped. A key that occurs twice leaves the
// later value, except in a Time64 array, whose slots take the values in order (values beyond the
// last slot are skipped). A TailBytes field takes, once all pairs are read, exactly as many bytes
// as its length field says from its pair's value, untrimmed (cut at '&' like every value).
// 0, or -1 when a TailBytes length exceeds its field or the bytes of its value (no pair: none):
// the message is then not to be used.
int CYQReadForm(CYQMessage& msg, const CYQFieldList& list, CYQView text, size_t tokenRoom);

// The value of the first pair named key taken as the rest of the text (it may hold '&'): from
// after its '=' to the end of the text or its first NUL byte, trimmed. *before receives the text
// ahead of that pair. Returns false (views empty, *before the whole text) without such a pair.
bool CYQRestValue(CYQView text, const char* key, CYQView* value, CYQView* before);

// Prints the XML answer document: the declaration and a "body" element with the fields of the
// list as attributes (and child elements for lists), as TinyXML prints it.
// 0, or -1 when a value cannot be printed (a device list that does not fit its 6400 bytes).
int CYQWriteXml(CYQMessage& msg, const CYQFieldList& list, std::string& out);
// Reads the fields from the document's "body" element. 0, or -1 when the text does not parse
// (after printing "Error in %s: %s\n") or has no "body" element.
int CYQReadXml(CYQMessage& msg, const CYQFieldList& list, CYQView text);
