// Reads, writes and cuts UTF-8 one character at a time, without tables beyond Windows-1252's upper
// row and without memory of its own.
#include "environment/utf8_text.h"

#include <string.h>

namespace {

// Windows-1252 characters 0x80 to 0x9F.
constexpr unsigned short kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Matches bytes of the form 10xxxxxx, 0x80 to 0xBF, which never begin a character in UTF-8.
bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

} // namespace

// Reads text[0] before looking at available, so at least one byte must be there. An ASCII lead
// gives 0 as well, which is why IsUtf8 handles bytes below 0x80 itself. code is written on success
// alone.
size_t Utf8SequenceLength(const unsigned char* text, size_t available, unsigned* code) {
    unsigned char lead = text[0];
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // A second byte below 0xA0 after 0xE0 would be an overlong form (E0 9F BF would give
        // 0x7FF), and one above 0x9F after 0xED would give a surrogate, from 0xD800 up.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte below 0x90 would give a value under 0x10000, which three bytes
        // can hold; after 0xF4 one above 0x8F would pass 0x10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // text[1] is read.
    if (available < length || text[1] < low || text[1] > high) {
        return 0;
    }
    // Keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for two, three or four bytes. E2 82
    // AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
    unsigned value = lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        if (!IsContinuation(text[i])) {
            return 0;
        }
        value = (value << 6) | (text[i] & 0x3F);
    }
    *code = value;
    return length;
}

bool IsUtf8(const char* text, size_t length) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length) {
        unsigned code = 0;
        // A zero byte counts as a one-byte character here, and an empty text is valid.
        size_t sequence = bytes[i] < 0x80 ? 1 : Utf8SequenceLength(bytes + i, length - i, &code);
        if (sequence == 0) {
            return false;
        }
        i += sequence;
    }
    return true;
}

// byte must be 0x80 or more, since a smaller one would index before the table. From 0xA0 up the
// byte is its own code point.
unsigned Windows1252CodePoint(unsigned char byte) {
    return byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

// out needs room for three bytes, and no terminating zero is added. 0x20AC becomes E2 82 AC.
size_t EncodeUtf8(unsigned code, char* out) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
}

size_t WholeCharacters(const char* text, size_t length, size_t room) {
    if (length <= room) {
        return length;
    }
    // text[room] is the first byte left out: while it continues a character, that character goes too.
    size_t cut = room;
    // With 61 E2 82 AC and room 3, the cut moves back from AC over 82 to the lead E2 and gives 1,
    // so the whole three-byte character is dropped. If text[room] starts a character, nothing more
    // is lost.
    while (cut > 0 && IsContinuation(static_cast<unsigned char>(text[cut]))) {
        --cut;
    }
    return cut;
}

void CopyWholeCharacters(const char* text, size_t length, char* buffer, size_t bufferCapacity) {
    size_t count = WholeCharacters(text, length, bufferCapacity - 1);
    memcpy(buffer, text, count);
    buffer[count] = '\0';
}

bool CopiedIfUtf8(const char* text, size_t length, char* buffer, size_t bufferCapacity) {
    // The whole text is checked before the copy, even the part that will not fit; a text cut to
    // fit still returns true.
    if (!IsUtf8(text, length)) {
        return false;
    }
    CopyWholeCharacters(text, length, buffer, bufferCapacity);
    return true;
}
