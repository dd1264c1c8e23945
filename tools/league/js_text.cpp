// The page's reading of text, in C++: decoding, whitespace, numbers and references as a browser's
// JavaScript gives them.
#include "tools/league/js_text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace league {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Splits the code into groups of six bits behind a lead byte: 0xE9 becomes C3 A9. Surrogates and
// values over 0x10FFFF are not checked here; DecodeXml filters them before calling.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The code point at text's start of valid UTF-8 (DecodeUtf8's output), and its length.
std::uint32_t CodeAt(std::string_view text, size_t* length) {
    // Goes through unsigned char because a signed char would extend its sign and spoil the
    // comparisons and shifts.
    const auto byte = [&](size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]));
    };
    const std::uint32_t first = byte(0);
    // Text must not be empty, as byte 0 is read unconditionally. The size tests in each branch
    // keep the reads inside text. For E2 80 A8 the three-byte branch gives 0x2028.
    if (first < 0x80 || text.size() < 2) {
        *length = 1;
        return first;
    }
    if (first < 0xE0 || text.size() < 3) {
        *length = 2;
        return ((first & 0x1F) << 6) | (byte(1) & 0x3F);
    }
    if (first < 0xF0 || text.size() < 4) {
        *length = 3;
        return ((first & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    }
    *length = 4;
    return ((first & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
}

bool IsJsSpace(std::uint32_t code) {
    switch (code) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        // The run of typographic spaces, U+2000 to U+200A. The zero-width space U+200B lies just
        // outside and is not whitespace to JavaScript.
        return code >= 0x2000 && code <= 0x200A;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string DecodeUtf8(std::string_view bytes) {
    // Only one mark is dropped; a second one stays in the text as U+FEFF, which JsTrim counts as
    // whitespace.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        size_t needed = 0;
        // These bounds hold for the byte after the lead byte only; the loop widens them to 80..BF
        // once that byte has passed.
        unsigned char lower = 0x80, upper = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            needed = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            needed = 2;
            // After E0 a lower second byte would be an overlong form, and after ED a higher one
            // would encode a surrogate.
            lower = b == 0xE0 ? 0xA0 : 0x80;
            upper = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            needed = 3;
            // After F0 the bound shuts out overlong forms, and after F4 it shuts out codes above
            // U+10FFFF.
            lower = b == 0xF0 ? 0x90 : 0x80;
            upper = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            // Stray continuation bytes, C0, C1 and F5 to FF end here, each giving one replacement
            // of its own.
            out += kReplacement;
            ++i;
            continue;
        }
        // The longest valid start is kept apart: the byte that breaks it begins the next sequence.
        size_t seen = 1;
        bool broken = false;
        while (seen <= needed) {
            // Input that ends inside a character is broken as well; the bytes left over become a
            // single replacement.
            if (i + seen >= bytes.size()) {
                broken = true;
                break;
            }
            const auto next = static_cast<unsigned char>(bytes[i + seen]);
            if (next < lower || next > upper) {
                broken = true;
                break;
            }
            lower = 0x80;
            upper = 0xBF;
            ++seen;
        }
        if (broken) {
            out += kReplacement;
            // Skips only the bytes accepted so far. E2 82 41 gives one replacement and then the
            // letter A, while E0 80 gives two, since 80 is refused after E0 and is then read
            // alone.
            i += seen;
            continue;
        }
        out.append(bytes.substr(i, needed + 1));
        i += needed + 1;
    }
    return out;
}

size_t JsSpaceAt(std::string_view text) {
    // CodeAt reads the first byte without a test, so empty text has to be answered here. The 0
    // also ends the loops that strip leading whitespace.
    if (text.empty()) {
        return 0;
    }
    size_t length = 0;
    return IsJsSpace(CodeAt(text, &length)) ? length : 0;
}

// The result is a view into the caller's buffer and is valid only as long as that buffer.
std::string_view JsTrim(std::string_view text) {
    while (size_t length = JsSpaceAt(text)) {
        text.remove_prefix(length);
    }
    // From the end: step back to each character's first byte.
    while (!text.empty()) {
        size_t start = text.size() - 1;
        // Continuation bytes have the form 10xxxxxx. For text ending in E3 80 80 (U+3000) this
        // steps back over both 80 bytes to E3, and all three bytes are removed together.
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        size_t length = 0;
        if (!IsJsSpace(CodeAt(text.substr(start), &length))) {
            break;
        }
        text.remove_suffix(text.size() - start);
    }
    return text;
}

// Searching by bytes is enough for U+2028 and U+2029: in valid UTF-8 a lead byte such as E2 never
// occurs inside another character.
bool HasLineTerminator(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos ||
           text.find("\xE2\x80\xA8") != std::string_view::npos ||
           text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// Finds the longest prefix that JavaScript would read as a number and hands only that to strtod,
// which by itself would also accept forms such as hexadecimal.
double JsParseFloat(std::string_view text) {
    while (size_t length = JsSpaceAt(text)) {
        text.remove_prefix(length);
    }
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    // Only the start has to match, so text after the word is ignored. A match also means text is
    // not empty, which makes reading text[0] valid.
    if (text.substr(i, 8) == "Infinity") {
        return text[0] == '-' ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity();
    }
    const size_t digits_from = i;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
    }
    size_t digits = i - digits_from;
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1;
        while (j < text.size() && IsDigit(text[j])) {
            ++j;
        }
        digits += j - i - 1;
        // The point joins the number only with a digit on either side: 5. and .5 are numbers,
        // while a lone point leaves digits at 0 and gives NaN.
        if (digits > 0) {
            i = j;
        }
    }
    if (digits == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        const size_t exponent_from = j;
        while (j < text.size() && IsDigit(text[j])) {
            ++j;
        }
        // An exponent without digits is left out, so 1e+ reads as 1.
        if (j > exponent_from) {
            i = j;
        }
    }
    // strtod rounds correctly, as JavaScript does; the prefix is plain decimal, so no locale or
    // hexadecimal form can enter.
    const std::string prefix(text.substr(0, i));
    return std::strtod(prefix.c_str(), nullptr);
}

// Stricter than JsParseFloat about the start: +5, .5 and Infinity give NaN. What follows is still
// ignored, so 12abc gives 12. The untrimmed text can be passed on because JsParseFloat skips
// leading whitespace itself.
double DocumentNumber(std::string_view text) {
    std::string_view trimmed = JsTrim(text);
    const bool digit = !trimmed.empty() && (IsDigit(trimmed[0]) ||
                                            (trimmed[0] == '-' && trimmed.size() > 1 && IsDigit(trimmed[1])));
    return digit ? JsParseFloat(text) : std::numeric_limits<double>::quiet_NaN();
}

std::string DecodeXml(std::string_view text) {
    if (text.find('&') == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    size_t i = 0;
    // One pass from left to right, and decoded output is not read again, so &amp;lt; becomes &lt;
    // and stops there.
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        // Without a semicolon the name stays empty, matches nothing below, and the ampersand is
        // copied as it stands.
        const size_t end = text.find(';', i + 1);
        const std::string_view name =
            end == std::string_view::npos ? std::string_view() : text.substr(i + 1, end - i - 1);
        const char* named = name == "lt"     ? "<"
                            : name == "gt"   ? ">"
                            : name == "amp"  ? "&"
                            : name == "quot" ? "\""
                            : name == "apos" ? "'"
                                             : nullptr;
        if (named != nullptr) {
            out += named;
            i = end + 1;
            continue;
        }
        // Only a small x marks hexadecimal. With a capital X the rest is tried as decimal, fails
        // on the letter, and the reference stays as written.
        const bool hex = name.size() > 2 && name[0] == '#' && name[1] == 'x';
        const std::string_view digits = hex                                 ? name.substr(2)
                                        : name.size() > 1 && name[0] == '#' ? name.substr(1)
                                                                            : "";
        bool number = !digits.empty();
        std::uint64_t code = 0;
        for (const char c : digits) {
            const bool is_hex = IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!(hex ? is_hex : IsDigit(c))) {
                number = false;
                break;
            }
            // Setting bit 0x20 turns a capital into its small letter, so F and f both give 15.
            const int value = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
            // Held at a ceiling above every valid character, so a long run of digits cannot wrap
            // round to an allowed code and ends as U+FFFD.
            code = std::min<std::uint64_t>(code * (hex ? 16 : 10) + static_cast<std::uint64_t>(value),
                                           0x7FFFFFFF);
        }
        if (!number) {
            // Only the ampersand is copied and reading goes on right after it, so a real reference
            // before the same semicolon is still found.
            out += text[i++];
            continue;
        }
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (allowed) {
            AppendUtf8(out, static_cast<std::uint32_t>(code));
        } else {
            out += kReplacement;
        }
        i = end + 1;
    }
    return out;
}

} // namespace league
