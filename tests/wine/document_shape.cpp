// A small XML scanner that checks what the plugin's documents need: the prolog, tags that nest and
// close in order, entities that are complete, one root and nothing behind it. A document cut short
// ends with elements still open; a new document spliced onto an old tail has a second root or a
// closing tag that matches nothing, so both come out as cut.
#include "tests/wine/document_shape.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Both limits size the fixed arrays in Scan. A document that nests deeper or uses a longer name is
// refused by OpenElement, so raise them if the plugin's format grows.
constexpr int kMostDepth = 8;
constexpr int kLongestName = 32;
const char kProlog[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// open is a stack whose innermost element is at depth - 1. Closing an element lowers depth but
// leaves its name in place, and later code relies on this: CloseElement looks at open[1] after the
// step down, and the verdicts read the root's name from open[0] after the root has closed.
struct Scan {
    char open[kMostDepth][kLongestName + 1];
    int depth;
    bool rootSeen;
    bool rootClosed;
    bool headerDone; // SessionInfo closed directly below the root
    bool streamOpened;
    bool slotsSeen;
    int slots;
    bool midTag; // the bytes end inside a tag or an entity
};

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Attributes as the plugin's stream lines carry them: name="value", separated by blanks.
bool AttributesWellFormed(const char* at, const char* end) {
    while (at < end) {
        if (IsBlank(*at)) {
            ++at;
            continue;
        }
        const char* name = at;
        while (at < end && IsNameChar(*at)) {
            ++at;
        }
        // The length test comes first, so that at[0] and at[1] are read only inside the tag. No
        // blank is accepted around the '='.
        if (at == name || at + 1 >= end || at[0] != '=' || (at[1] != '"' && at[1] != '\'')) {
            return false;
        }
        char quote = at[1];
        const char* close =
            static_cast<const char*>(memchr(at + 2, quote, static_cast<size_t>(end - at - 2)));
        // The value must end with the quote it began with and may not contain a raw '<', which
        // would point to another document's tag running into this one.
        if (close == nullptr || memchr(at + 2, '<', static_cast<size_t>(close - at - 2)) != nullptr) {
            return false;
        }
        at = close + 1;
    }
    return true;
}

bool OpenElement(Scan& scan, const char* name, size_t length) {
    // Refuses a second root, whether the first is still known or already closed, and protects the
    // fixed arrays from overflow before the copy below.
    if (scan.rootClosed || (scan.depth == 0 && scan.rootSeen) || scan.depth == kMostDepth ||
        length > static_cast<size_t>(kLongestName)) {
        return false;
    }
    memcpy(scan.open[scan.depth], name, length);
    scan.open[scan.depth][length] = '\0';
    scan.rootSeen = true;
    ++scan.depth;
    if (scan.depth == 2 && strcmp(scan.open[1], "Stream") == 0) {
        // A Stream element counts only when SessionInfo has been closed before it.
        scan.streamOpened = scan.headerDone;
    }
    if (scan.depth == 2 && strcmp(scan.open[1], "Slots") == 0) {
        scan.slotsSeen = true;
    }
    // Only a Slot directly inside Slots counts, so an element of that name elsewhere does not
    // distort the comparison with NumVehicles.
    if (scan.depth == 3 && strcmp(scan.open[1], "Slots") == 0 && strcmp(scan.open[2], "Slot") == 0) {
        ++scan.slots;
    }
    return true;
}

bool CloseElement(Scan& scan, const char* name, size_t length) {
    // The name points into the document and has no terminating zero, so the lengths are compared
    // first and then the bytes.
    if (scan.depth == 0 || strlen(scan.open[scan.depth - 1]) != length ||
        memcmp(scan.open[scan.depth - 1], name, length) != 0) {
        return false;
    }
    --scan.depth;
    // depth has already gone down, so 1 means that a direct child of the root has just closed, and
    // its name is still in open[1].
    if (scan.depth == 1 && strcmp(scan.open[1], "SessionInfo") == 0) {
        scan.headerDone = true;
    }
    scan.rootClosed = scan.depth == 0;
    return true;
}

// One tag between '<' and '>' (both excluded).
bool ScanTag(Scan& scan, const char* tag, const char* end) {
    if (*tag == '?') {
        // Accepted only before the root. The length test keeps the single '?' of "<?>" from
        // serving as both the opening and the closing mark.
        return !scan.rootSeen && end - tag >= 2 && end[-1] == '?';
    }
    bool closing = *tag == '/';
    const char* name = closing ? tag + 1 : tag;
    const char* after = name;
    while (after < end && IsNameChar(*after)) {
        ++after;
    }
    size_t length = static_cast<size_t>(after - name);
    if (length == 0) {
        return false;
    }
    if (closing) {
        // Nothing may follow the name in a closing tag, not even a blank.
        return after == end && CloseElement(scan, name, length);
    }
    bool empty = end > after && end[-1] == '/';
    const char* attributesEnd = empty ? end - 1 : end;
    if (after < attributesEnd && !IsBlank(*after)) {
        return false;
    }
    if (!AttributesWellFormed(after, attributesEnd) || !OpenElement(scan, name, length)) {
        return false;
    }
    // An element such as <Slots/> is opened and closed at once, so it passes through the same
    // bookkeeping as a pair of tags.
    return !empty || CloseElement(scan, name, length);
}

// &name; or &#digits; or &#xhex;
bool ScanEntity(const char* at, const char* end, const char** next, bool* cut) {
    const char* semicolon = static_cast<const char*>(memchr(at, ';', static_cast<size_t>(end - at)));
    // at stands on the '&', so up to nine characters fit before the semicolon. With no semicolon
    // and at most ten bytes left, the entity may simply have been cut off by the end of the text;
    // otherwise it is malformed.
    if (semicolon == nullptr || semicolon - at > 10) {
        *cut = semicolon == nullptr && end - at <= 10;
        return false;
    }
    const char* body = at + 1;
    size_t length = static_cast<size_t>(semicolon - body);
    static const char* const kNamed[] = {"amp", "lt", "gt", "quot", "apos"};
    bool known = false;
    for (const char* named : kNamed) {
        known = known || (strlen(named) == length && memcmp(named, body, length) == 0);
    }
    if (!known && length >= 2 && body[0] == '#') {
        bool hex = body[1] == 'x';
        // At least one digit is required: "&#x;" has a body of length 2 and fails, while "&#x41;"
        // has 4 and goes on to the digit check.
        known = length > (hex ? 2u : 1u);
        for (const char* c = body + (hex ? 2 : 1); c < semicolon; ++c) {
            bool digit = *c >= '0' && *c <= '9';
            bool hexLetter = (*c >= 'a' && *c <= 'f') || (*c >= 'A' && *c <= 'F');
            known = known && (digit || (hex && hexLetter));
        }
    }
    *next = semicolon + 1;
    return known;
}

// False when the bytes cannot be the start of a well-formed document.
bool ScanDocument(Scan& scan, const char* text, const char* end) {
    size_t prolog = sizeof kProlog - 1;
    // A text that ends within the prolog is refused outright, not treated as ending in the middle
    // of a tag.
    if (static_cast<size_t>(end - text) < prolog || memcmp(text, kProlog, prolog) != 0) {
        return false;
    }
    for (const char* at = text; at < end;) {
        if (*at == '<') {
            const char* close = static_cast<const char*>(memchr(at, '>', static_cast<size_t>(end - at)));
            if (close == nullptr) {
                // A tag without its '>' is an acceptable cut only if no other '<' follows.
                // "<Slo<Slots" shows two texts run together and is refused.
                scan.midTag = memchr(at + 1, '<', static_cast<size_t>(end - at - 1)) == nullptr;
                return scan.midTag;
            }
            if (!ScanTag(scan, at + 1, close)) {
                return false;
            }
            at = close + 1;
        } else if (*at == '&') {
            bool cut = false;
            if (!ScanEntity(at, end, &at, &cut)) {
                scan.midTag = cut;
                return cut;
            }
        } else if (scan.depth == 0 && !IsBlank(*at)) {
            return false; // text outside the root
        } else {
            ++at;
        }
    }
    // Elements may still be open here; whether that is acceptable depends on the file and is left
    // to the verdict functions.
    return true;
}

// The first value of <name>...</name>, read as a number.
double ElementNumber(const char* text, size_t length, const char* name) {
    char open[40];
    size_t openLength = static_cast<size_t>(snprintf(open, sizeof open, "<%s>", name));
    for (size_t i = 0; i + openLength < length; ++i) {
        if (memcmp(text + i, open, openLength) == 0) {
            // strtod stops at the '<' of the closing tag. The callers get here only after the root
            // has closed, so such a tag does follow.
            return strtod(text + i + openLength, nullptr);
        }
    }
    // No slot count is negative, so a missing NumVehicles never matches and the document is judged
    // cut.
    return -1.0;
}

Verdict ScoringVerdict(const Scan& scan, const char* text, size_t length) {
    if (!scan.rootClosed || strcmp(scan.open[0], "rFactorScoring") != 0 || !scan.headerDone) {
        return kVerdictCut;
    }
    if (!scan.slotsSeen) {
        return kVerdictStatus;
    }
    // Catches a document that is well-formed but incomplete, such as one that names 20 vehicles
    // and lists 19 slots.
    bool slotsMatch = ElementNumber(text, length, "NumVehicles") == static_cast<double>(scan.slots);
    return slotsMatch ? kVerdictFull : kVerdictCut;
}

Verdict StreamVerdict(const Scan& scan, const char* text, size_t length) {
    if (strcmp(scan.open[0], "rFactorStream") != 0 || !scan.headerDone) {
        return kVerdictCut;
    }
    // A closed root without a Stream is a status document. While the root is open, a missing
    // Stream means that the text broke off too early.
    if (scan.rootClosed) {
        return scan.streamOpened ? kVerdictOpen : kVerdictStatus;
    }
    if (!scan.streamOpened) {
        return kVerdictCut;
    }
    // Depth 2 means that no element inside Stream is still open. With a line break as the last
    // byte, the text ends on a whole line. The caller has ruled out length 0, so text[length - 1]
    // exists.
    bool lineEnds = !scan.midTag && scan.depth == 2 && text[length - 1] == '\n';
    return lineEnds ? kVerdictOpen : kVerdictOpenMidLine;
}

} // namespace

DocumentFacts JudgeDocument(PublishedFile file, const char* text, size_t length) {
    // Starts from the worst case, so the early return below for a failed scan needs to set
    // nothing.
    DocumentFacts facts{kVerdictCut, -1, -1.0};
    if (length == 0) {
        facts.verdict = kVerdictEmpty;
        return facts;
    }
    static Scan scan; // the readers judge one read at a time
    // The static object keeps the state of the previous call, which would otherwise count as a
    // root already seen.
    memset(&scan, 0, sizeof scan);
    if (!ScanDocument(scan, text, text + length) || !scan.rootSeen) {
        return facts;
    }
    facts.verdict =
        file == kScoringFile ? ScoringVerdict(scan, text, length) : StreamVerdict(scan, text, length);
    // The id and time are filled in only for a full scoring document; with any other verdict they
    // stay at -1.
    if (facts.verdict == kVerdictFull) {
        facts.sessionId = static_cast<long>(ElementNumber(text, length, "SessionID"));
        facts.sessionTime = ElementNumber(text, length, "SessionTime");
    }
    return facts;
}
