// Converts host texts to XML element content one character at a time, into a fixed buffer.
#include "publish/xml_text.h"

#include <string.h>

#include "environment/utf8_text.h"

namespace {

constexpr unsigned kReplacementCharacter = 0xFFFD;

class Output {
public:
    explicit Output(char* out) : out_(out) {}

    void Raw(const char* bytes, size_t count) {
        memcpy(out_, bytes, count);
        out_ += count;
    }

    void CodePoint(unsigned code) { out_ += EncodeUtf8(code, out_); }

    char* Next() const { return out_; } // where the next byte goes

private:
    char* out_;
};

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
        output.CodePoint(Windows1252CodePoint(c));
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
        out = output.Next();
    }
}

XmlText XmlFromHostText(const char* field, size_t capacity) {
    XmlText result;
    *AppendXmlFromHostText(result.text, field, capacity) = '\0';
    return result;
}
