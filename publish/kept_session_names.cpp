// Names are matched exactly, digit by digit and kind by kind: only files whose names the plugin could
// have made are ever indexed or removed.
#include "publish/kept_session_names.h"

#include <string.h>

#include "environment/settings.h"
#include "environment/text_format.h"

namespace {

constexpr char kUnfinishedMark[] = "-Unfinished";

// "YYYY-MM-DD-hh-mm-ss": digits with "-" at 4, 7, 10, 13 and 16.
bool IsTimestamp(const char* text) {
    // The first mismatch ends the loop, so a text shorter than 19 characters is never read past
    // its terminator. Only the shape is checked: a month of "99" passes.
    for (int at = 0; at < 19; ++at) {
        bool dash = at == 4 || at == 7 || at == 10 || at == 13 || at == 16;
        char c = text[at];
        if (dash ? c != '-' : (c < '0' || c > '9')) {
            return false;
        }
    }
    return true;
}

bool EndsWith(const char* text, size_t length, const char* ending) {
    size_t count = strlen(ending);
    return length >= count && memcmp(text + length - count, ending, count) == 0;
}

// The kind at the start of text, the longest that matches, or 0.
size_t KindLength(const char* text) {
    size_t best = 0;
    for (int32_t index = -1; index < 14; ++index) {
        const char* kind = SessionKindName(index);
        size_t length = strlen(kind);
        // The kind must end at a "-" or at the end of the text, so a kind that is merely the start
        // of a longer word does not match.
        if (length > best && strncmp(text, kind, length) == 0 &&
            (text[length] == '\0' || text[length] == '-')) {
            best = length;
        }
    }
    return best;
}

// "-2" to "-99", nothing else.
bool IsSuffix(const char* text, size_t length) {
    // Mirrors what ComposeStem writes: "-1" is refused because suffix 1 leaves no mark, and "-02"
    // because "%d" writes no leading zero.
    if (length == 2) {
        return text[0] == '-' && text[1] >= '2' && text[1] <= '9';
    }
    return length == 3 && text[0] == '-' && text[1] >= '1' && text[1] <= '9' && text[2] >= '0' &&
           text[2] <= '9';
}

} // namespace

bool ComposeStem(const char* start, const char* kind, bool unfinished, int suffix,
                 char (&stem)[kStemCapacity]) {
    char mark[8] = "";
    if (suffix > 1) {
        FormatText(mark, "-%d", suffix);
    }
    // Counted before formatting, so that a name too long is refused rather than cut; ">=" keeps
    // room for the terminator. "2027-01-03-21-05-54-Race1-Unfinished-2" takes 19 + 1 + 5 + 11 + 2
    // = 38.
    size_t length =
        strlen(start) + 1 + strlen(kind) + (unfinished ? sizeof kUnfinishedMark - 1 : 0) + strlen(mark);
    if (length >= sizeof stem) {
        return false;
    }
    FormatText(stem, "%s-%s%s%s", start, kind, unfinished ? kUnfinishedMark : "", mark);
    return true;
}

bool ParseKeptName(const char* name, KeptName* parsed) {
    size_t length = strlen(name);
    static const char* const kEndings[] = {"-Scoring.xml", "-Stream.xml", "-Scoring.tmp~", "-Stream.tmp~"};
    int ending = 0;
    while (ending < 4 && !EndsWith(name, length, kEndings[ending])) {
        ++ending;
    }
    if (ending == 4) {
        return false;
    }
    size_t stem = length - strlen(kEndings[ending]);
    // 21 is the timestamp, its "-" and at least one character of kind.
    if (stem < 21 || stem >= kStemCapacity || !IsTimestamp(name) || name[19] != '-') {
        return false;
    }
    size_t kind = KindLength(name + 20);
    if (kind == 0) {
        return false;
    }
    size_t at = 20 + kind;
    bool unfinished = stem - at >= sizeof kUnfinishedMark - 1 &&
                      strncmp(name + at, kUnfinishedMark, sizeof kUnfinishedMark - 1) == 0;
    if (unfinished) {
        at += sizeof kUnfinishedMark - 1;
    }
    // Whatever follows the kind and the mark must be a whole suffix. For the stem
    // "2027-01-03-21-05-54-Race1-Unfinished-2", at goes from 25 to 36, which leaves "-2".
    if (at != stem && !IsSuffix(name + at, stem - at)) {
        return false;
    }
    // Filled only once every check has passed: a refused name leaves parsed as it was.
    memcpy(parsed->stem, name, stem);
    parsed->stem[stem] = '\0';
    // Both flags rest on the order of kEndings: streams at the odd places, temporaries from 2 on.
    parsed->stream = ending == 1 || ending == 3;
    parsed->temporary = ending >= 2;
    parsed->unfinished = unfinished;
    memcpy(parsed->kind, name + 20, kind);
    parsed->kind[kind] = '\0';
    memcpy(parsed->start, name, 19);
    parsed->start[19] = '\0';
    return true;
}
