// Reads one integer from an INI file the way Wine's GetPrivateProfileIntA does. The file streams
// through one character at a time and names are matched as they arrive, so no line is ever held
// whole and lines of any length get the same answer as under Wine.
#include "environment/profile_ini_posix.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

namespace {

const int kEndOfFile = -1;

// GetPrivateProfileIntA reads the value into a 30-character buffer: 29 characters and the terminator.
const size_t kValueBuffer = 30;
const size_t kValueCharacters = kValueBuffer - 1;
// A quoted value needs its opening quote plus the characters that land in the buffer after it.
const size_t kValueKept = kValueBuffer;

enum Encoding { kBytes, kUtf16LittleEndian, kUtf16BigEndian };

// Hands out the file's characters as code units. Wine decodes UTF-16 when the file starts with a
// byte order mark and otherwise works on bytes (a UTF-8 mark is skipped; its multi-byte characters
// never look like blanks, brackets, "=" or digits, so bytes lead to the same structure).
struct UnitSource {
    FILE* file;
    Encoding encoding;
    unsigned char head[3];
    int headCount;
    int headNext;
};

int NextByte(UnitSource& source) {
    if (source.headNext < source.headCount) {
        return source.head[source.headNext++];
    }
    int byte = getc(source.file);
    return byte == EOF ? kEndOfFile : byte;
}

int NextUnit(UnitSource& source) {
    int first = NextByte(source);
    if (first == kEndOfFile || source.encoding == kBytes) {
        return first;
    }
    int second = NextByte(source);
    // Wine makes an odd last byte one more character, its other half whatever memory follows the
    // file's contents (zero in most runs). It is kept, with a zero half: dropping it would expose a
    // closing quote that Wine sees hidden behind it.
    if (second == kEndOfFile) {
        return source.encoding == kUtf16LittleEndian ? first : first << 8;
    }
    return source.encoding == kUtf16LittleEndian ? first | (second << 8) : (first << 8) | second;
}

void StartSource(UnitSource& source, FILE* file) {
    source.file = file;
    source.encoding = kBytes;
    source.headCount = 0;
    source.headNext = 0;
    while (source.headCount < 3) {
        int byte = getc(file);
        if (byte == EOF) {
            break;
        }
        source.head[source.headCount++] = static_cast<unsigned char>(byte);
    }
    const unsigned char* head = source.head;
    if (source.headCount == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        source.headNext = 3;
    } else if (source.headCount >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        source.encoding = kUtf16LittleEndian;
        source.headNext = 2;
    } else if (source.headCount >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        source.encoding = kUtf16BigEndian;
        source.headNext = 2;
    }
}

// Wine trims these around lines, names and values; Ctrl-Z is the old DOS end-of-file mark. Other
// control characters and no-break spaces stay part of the text.
bool IsBlank(int unit) {
    return unit == ' ' || unit == '\t' || unit == '\v' || unit == '\f' || unit == 0x1A;
}

bool IsLineEnd(int unit) {
    return unit == '\r' || unit == '\n';
}

// Only ASCII letters are folded: the names this plugin asks for are ASCII.
int Fold(int unit) {
    return unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit;
}

// The wanted name with the blanks Wine strips from the caller's names removed.
struct WantedName {
    const unsigned char* text;
    size_t length;
};

WantedName Trimmed(const char* name) {
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(name);
    while (*begin != '\0' && IsBlank(*begin)) {
        ++begin;
    }
    const unsigned char* end = begin;
    while (*end != '\0') {
        ++end;
    }
    while (end > begin && IsBlank(end[-1])) {
        --end;
    }
    WantedName wanted = {begin, static_cast<size_t>(end - begin)};
    return wanted;
}

// Tells, as a name streams in, whether it equals the wanted one once its surrounding blanks are
// dropped and a NUL has cut it short, which is how Wine ends up storing names. Blanks are held back
// until something follows them, since trailing ones do not belong to the name.
struct NameMatcher {
    WantedName wanted;
    size_t matched; // characters of the name accepted so far
    size_t heldBlanks;
    bool heldBlanksFit;
    bool fits;
    bool started;
    bool finished;
};

void StartMatcher(NameMatcher& matcher, WantedName wanted) {
    matcher.wanted = wanted;
    matcher.matched = 0;
    matcher.heldBlanks = 0;
    matcher.heldBlanksFit = true;
    matcher.fits = true;
    matcher.started = false;
    matcher.finished = false;
}

void FeedMatcher(NameMatcher& matcher, int unit) {
    if (matcher.finished) {
        return;
    }
    if (IsBlank(unit)) {
        if (!matcher.started) {
            return;
        }
        size_t at = matcher.matched + matcher.heldBlanks;
        if (at >= matcher.wanted.length || matcher.wanted.text[at] != unit) {
            matcher.heldBlanksFit = false;
        }
        ++matcher.heldBlanks;
        return;
    }
    matcher.started = true;
    // A NUL ends the name, but only after the blanks before it, which were not trailing after all.
    if (!matcher.heldBlanksFit) {
        matcher.fits = false;
    }
    matcher.matched += matcher.heldBlanks;
    matcher.heldBlanks = 0;
    matcher.heldBlanksFit = true;
    if (unit != '\0') {
        if (matcher.matched >= matcher.wanted.length ||
            Fold(unit) != Fold(matcher.wanted.text[matcher.matched])) {
            matcher.fits = false;
        }
        ++matcher.matched;
    }
    // Once it differs it never matches again, so the rest of a long name costs nothing.
    if (unit == '\0' || !matcher.fits) {
        matcher.finished = true;
    }
}

bool Matches(const NameMatcher& matcher) {
    return matcher.fits && matcher.matched == matcher.wanted.length;
}

// The value after "=" as Wine keeps it: blanks around it dropped, cut short at a NUL. Its start,
// length and last character are all that decide what reaches the 30-character buffer.
struct ValueText {
    int units[kValueKept];
    size_t length;
    size_t heldBlanks;
    int lastHeldBlank;
    int last;
    bool started;
    bool finished;
};

void StartValue(ValueText& value) {
    value.length = 0;
    value.heldBlanks = 0;
    value.lastHeldBlank = 0;
    value.last = 0;
    value.started = false;
    value.finished = false;
}

void FeedValue(ValueText& value, int unit) {
    if (value.finished) {
        return;
    }
    if (IsBlank(unit)) {
        if (!value.started) {
            return;
        }
        size_t at = value.length + value.heldBlanks;
        if (at < kValueKept) {
            value.units[at] = unit; // in place already, should more text follow
        }
        ++value.heldBlanks;
        value.lastHeldBlank = unit;
        return;
    }
    value.started = true;
    if (value.heldBlanks > 0) {
        value.length += value.heldBlanks;
        value.last = value.lastHeldBlank;
        value.heldBlanks = 0;
    }
    if (unit == '\0') {
        value.finished = true;
        return;
    }
    if (value.length < kValueKept) {
        value.units[value.length] = unit;
    }
    ++value.length;
    value.last = unit;
}

// Wine's reading of the buffer: blanks and control characters skipped, one sign, then a "0b", "0o"
// or "0x" prefix (lower case only) picks the base; digits stop at the first character that is not
// one, and the total wraps around 32 bits.
uint32_t ParseUnsigned(const int* text, size_t count) {
    size_t at = 0;
    while (at < count && text[at] <= ' ') {
        ++at;
    }
    bool negative = false;
    if (at < count && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    uint32_t base = 10;
    if (count - at >= 2 && text[at] == '0') {
        int marker = text[at + 1];
        if (marker == 'b' || marker == 'o' || marker == 'x') {
            base = marker == 'b' ? 2 : marker == 'o' ? 8 : 16;
            at += 2;
        }
    }
    uint32_t total = 0;
    for (; at < count; ++at) {
        int unit = text[at];
        uint32_t digit;
        if (unit >= '0' && unit <= '9') {
            digit = static_cast<uint32_t>(unit - '0');
        } else if (unit >= 'a' && unit <= 'z') {
            digit = static_cast<uint32_t>(unit - 'a' + 10);
        } else if (unit >= 'A' && unit <= 'Z') {
            digit = static_cast<uint32_t>(unit - 'A' + 10);
        } else {
            break;
        }
        if (digit >= base) {
            break;
        }
        total = total * base + digit;
    }
    return negative ? 0u - total : total;
}

int AsSigned(uint32_t value) {
    return value <= static_cast<uint32_t>(INT32_MAX) ? static_cast<int>(value)
                                                     : -static_cast<int>(~value) - 1;
}

int Interpret(const ValueText& value, int defaultValue) {
    const int* text = value.units;
    size_t count = value.length;
    if (count >= 2 && (text[0] == '"' || text[0] == '\'') && value.last == text[0]) {
        // Wine copies what follows the opening quote and then drops the buffer's last character,
        // but only when the whole rest fitted; when the rest exactly fills the buffer, what it drops
        // is the value's own last character and the closing quote survives the truncation unseen.
        ++text;
        --count;
        size_t copied = count < kValueCharacters ? count : kValueCharacters;
        if (count <= kValueBuffer) {
            --copied;
        }
        count = copied;
    } else if (count > kValueCharacters) {
        count = kValueCharacters;
    }
    if (count == 0) {
        return defaultValue;
    }
    return AsSigned(ParseUnsigned(text, count));
}

// What one line turned out to be.
struct Line {
    bool blank;
    bool header;
    bool headerMatches;
    bool keyMatches;
    bool hasValue;
    ValueText value;
};

// Reads one line; false at the end of the file.
bool ReadLine(UnitSource& source, WantedName section, WantedName key, Line& line) {
    int unit = NextUnit(source);
    if (unit == kEndOfFile) {
        return false;
    }
    while (IsBlank(unit)) {
        unit = NextUnit(source);
    }

    line.blank = unit == kEndOfFile || IsLineEnd(unit);
    line.header = false;
    line.headerMatches = false;
    line.hasValue = false;
    StartValue(line.value);
    NameMatcher keyName;
    StartMatcher(keyName, key);
    NameMatcher headerName;
    StartMatcher(headerName, section);

    // A line starting with "[" is a header when a "]" follows anywhere on it; the name runs to the
    // last "]". Without one, the line is an ordinary key line whose name happens to start with "[".
    bool bracketed = unit == '[';
    bool first = true;
    for (; unit != kEndOfFile && !IsLineEnd(unit); unit = NextUnit(source), first = false) {
        if (bracketed && !first) {
            if (unit == ']') {
                line.header = true;
                line.headerMatches = Matches(headerName);
            }
            FeedMatcher(headerName, unit);
        }
        if (line.hasValue) {
            FeedValue(line.value, unit);
        } else if (unit == '=') {
            line.hasValue = true;
        } else {
            FeedMatcher(keyName, unit);
        }
    }
    line.keyMatches = Matches(keyName);
    return true;
}

} // namespace

int ReadProfileIntPosix(const char* section, const char* key, int defaultValue, const char* filePath) {
    if (section == nullptr || key == nullptr || filePath == nullptr) {
        return defaultValue;
    }
    FILE* file = fopen(filePath, "rb");
    if (file == nullptr) {
        return defaultValue;
    }

    WantedName wantedSection = Trimmed(section);
    WantedName wantedKey = Trimmed(key);
    UnitSource source;
    StartSource(source, file);

    // Keys above the first header belong to a section with an empty name. Only the first section
    // with the wanted name is searched: a later one of the same name is never reached, and within it
    // the first line naming the key decides, even when it has no "=" or an empty value.
    bool inWantedSection = wantedSection.length == 0;
    int result = defaultValue;
    Line line;
    while (ReadLine(source, wantedSection, wantedKey, line)) {
        if (line.blank) {
            continue;
        }
        if (line.header) {
            if (inWantedSection) {
                break;
            }
            inWantedSection = line.headerMatches;
        } else if (inWantedSection && line.keyMatches) {
            if (line.hasValue) {
                result = Interpret(line.value, defaultValue);
            }
            break;
        }
    }
    fclose(file);
    return result;
}
