// Converts host texts to XML element content one character at a time, into a fixed buffer.
#include "publish/xml_text.h"

#include <string.h>

namespace {

// Windows-1252 characters 0x80 to 0x9F; the five unassigned bytes keep their C1 code points,
// as Windows' own conversion does.
constexpr unsigned short kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr unsigned kReplacementCharacter = 0xFFFD;

class Output {
public:
    explicit Output(char* out) : out_(out) {}

    void Raw(const char* bytes, size_t count) {
        memcpy(out_, bytes, count);
        out_ += count;
    }

    void CodePoint(unsigned code) {
        char bytes[3];
        if (code < 0x80) {
            bytes[0] = static_cast<char>(code);
            Raw(bytes, 1);
        } else if (code < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (code >> 6));
            bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
            Raw(bytes, 2);
        } else {
            bytes[0] = static_cast<char>(0xE0 | (code >> 12));
            bytes[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
            Raw(bytes, 3);
        }
    }

    char* End() const { return out_; }

private:
    char* out_;
};

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence of two to four bytes at text, or 0 if there is none:
// no overlong forms, no surrogates, nothing above U+10FFFF.
size_t Utf8SequenceLength(const unsigned char* text, size_t available, unsigned* code) {
    unsigned char lead = text[0];
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (available < length || text[1] < low || text[1] > high) {
        return 0;
    }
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

void AppendAscii(Output& out, unsigned char c) {
    switch (c) {
    case '&':
        out.Raw("&amp;", 5);
        return;
    case '<':
        out.Raw("&lt;", 4);
        return;
    case '>':
        out.Raw("&gt;", 4);
        return;
    case '\n':
        // As references, so that every element stays on a line of its own for readers that go line by line.
        out.Raw("&#10;", 5);
        return;
    case '\r':
        out.Raw("&#13;", 5);
        return;
    case '\t':
        break;
    default:
        if (c < 0x20) {
            out.CodePoint(kReplacementCharacter); // no XML 1.0 document may hold it, not even as a reference
            return;
        }
    }
    char raw = static_cast<char>(c);
    out.Raw(&raw, 1);
}

// A printable ASCII character that needs no reference.
bool IsPlain(unsigned char c) {
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>';
}

// One character that is not plain, at text (within the text's first available bytes, a terminator
// among them ending any sequence); returns the bytes it took.
size_t AppendCharacter(Output& output, const unsigned char* text, size_t available) {
    unsigned char c = text[0];
    if (c < 0x80) {
        AppendAscii(output, c);
        return 1;
    }
    unsigned code = 0;
    size_t sequence = Utf8SequenceLength(text, available, &code);
    if (sequence == 0) {
        output.CodePoint(c < 0xA0 ? kWindows1252High[c - 0x80] : c);
        return 1;
    }
    if (code == 0xFFFE || code == 0xFFFF) {
        output.CodePoint(kReplacementCharacter);
    } else {
        output.Raw(reinterpret_cast<const char*>(text), sequence);
    }
    return sequence;
}

} // namespace

char* AppendXmlFromHostText(char* out, const char* field, size_t capacity) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(field);
    size_t limit = capacity < kLongestHostText ? capacity : kLongestHostText;
    size_t i = 0;
    for (;;) {
        // Names are mostly plain ASCII, which is copied as it stands.
        while (i < limit && IsPlain(text[i])) {
            *out++ = static_cast<char>(text[i++]);
        }
        if (i == limit || text[i] == '\0') {
            return out;
        }
        Output output(out);
        i += AppendCharacter(output, text + i, limit - i);
        out = output.End();
    }
}

XmlText XmlFromHostText(const char* field, size_t capacity) {
    XmlText result;
    *AppendXmlFromHostText(result.text, field, capacity) = '\0';
    return result;
}
