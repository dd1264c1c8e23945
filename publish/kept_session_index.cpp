// The folder is listed into a static table, sorted by name (so by start), and each kept scoring
// document is read line by line for the index's values: a few lines of its SessionInfo and the driver
// of the slot in place 1. The values are copied as the document holds them, already XML text; one
// that holds markup or runs too long is left out rather than trusted.
#include "publish/kept_session_index.h"

#include <stdlib.h>
#include <string.h>

#include "environment/event_log.h"
#include "environment/platform.h"
#include "environment/run_state.h"
#include "environment/text_format.h"
#include "publish/document_replacement.h"
#include "publish/failure_streak.h"
#include "publish/kept_session_names.h"

namespace {

constexpr size_t kChunkSize = 64 * 1024;
constexpr size_t kLineCapacity = 1024; // the longest line read: a value of 255 bytes, its tags, room
constexpr size_t kValueCapacity = 256;
constexpr unsigned long long kMegabyte = 1024ull * 1024ull;
// Temporaries a keeping left, removed at the next session end: a handful at most.
constexpr int kMostTemporaries = 16;

struct Entry {
    char stem[kStemCapacity];
    bool scoring;
    bool stream;
    bool listed; // the earlier index names it: it may be removed by the bound
    bool removed;
    bool unfinished;
    char kind[16];
    unsigned long long scoringBytes;
    unsigned long long streamBytes;
    bool cached; // its values lie in the listing's pool, from the earlier index, at cachedAt
    size_t cachedAt;
};

// The values of sessions the earlier index lists with the size their scoring document still has:
// taken from there rather than read again, which spares reading every kept document at each end
// (Wine's opens are dear). 192 KB holds 1000 sessions' values of usual length; past it, files are read.
constexpr size_t kPoolCapacity = 192 * 1024;

struct Listing {
    Entry entries[kMostKeptSessions];
    int count;
    char temporaries[kMostTemporaries][kStemCapacity + 16];
    int temporaryCount;
    char pool[kPoolCapacity];
    size_t poolUsed;
};

struct IndexState {
    FailureStreak streak;
};
IndexState state = {};

// Each of these holds nothing from one session end to the next: filled whole before each use.
Listing listing;
char chunk[kChunkSize];
char line[kLineCapacity];
char path[kPathCapacity];
char indexPath[kPathCapacity];
char indexTemporaryPath[kPathCapacity];
char text[kLineCapacity];

enum IndexFailure : uint32_t {
    kNotListed = 1u << 0,
    kNotRemoved = 1u << 1,
    kTemporaryNotMade = 1u << 2,
    kNotWritten = 1u << 3,
    kNotReplaced = 1u << 4,
};

void NoteFailure(IndexFailure failure, const char* where) {
    if (!CountFailure(state.streak, failure)) {
        return;
    }
    switch (failure) {
    case kNotListed:
        Log("Error reading the kept sessions' folder '%s'; its index is not remade.", where);
        return;
    case kNotRemoved:
        Log("Error removing the kept session '%s' (held by a reader?).", where);
        return;
    case kTemporaryNotMade:
        Log("Error opening the temp file of the kept sessions' index '%s'.", where);
        return;
    case kNotWritten:
        Log("Error writing the kept sessions' index '%s' (disk full?).", where);
        return;
    case kNotReplaced:
        Log("Error replacing the kept sessions' index '%s' (held by a reader?).", where);
        return;
    }
}

Entry* EntryOf(const char* stem) {
    for (int at = 0; at < listing.count; ++at) {
        if (strcmp(listing.entries[at].stem, stem) == 0) {
            return &listing.entries[at];
        }
    }
    if (listing.count == kMostKeptSessions) {
        return nullptr; // beyond the table: neither indexed nor removed
    }
    Entry* entry = &listing.entries[listing.count++];
    *entry = Entry{};
    FormatText(entry->stem, "%s", stem);
    return entry;
}

void TakeListed(void*, const char* name, unsigned long long size) {
    static KeptName parsed;
    if (!ParseKeptName(name, &parsed)) {
        if (strcmp(name, "SessionIndex.tmp~") == 0 && listing.temporaryCount < kMostTemporaries) {
            FormatText(listing.temporaries[listing.temporaryCount++], "%s", name);
        }
        return;
    }
    if (parsed.temporary) {
        if (listing.temporaryCount < kMostTemporaries) {
            FormatText(listing.temporaries[listing.temporaryCount++], "%s", name);
        }
        return;
    }
    Entry* entry = EntryOf(parsed.stem);
    if (entry == nullptr) {
        return;
    }
    entry->unfinished = parsed.unfinished;
    FormatText(entry->kind, "%s", parsed.kind);
    if (parsed.stream) {
        entry->stream = true;
        entry->streamBytes = size;
    } else {
        entry->scoring = true;
        entry->scoringBytes = size;
    }
}

int ByStem(const void* a, const void* b) {
    return strcmp(static_cast<const Entry*>(a)->stem, static_cast<const Entry*>(b)->stem);
}

// Calls onLine with each line of the plain file at filePath, leading blanks and line end taken off; a
// line longer than the buffer is cut. False when the file does not open.
template <typename OnLine>
bool ScanLines(const char* filePath, OnLine onLine) {
    PlatformFile file = kNoFile;
    if (Platform().openForReading(filePath, &file) != FileOutcome::kDone) {
        return false;
    }
    size_t length = 0;
    bool leading = true;
    for (size_t count = Platform().readFile(file, chunk, kChunkSize); count > 0;
         count = Platform().readFile(file, chunk, kChunkSize)) {
        for (size_t at = 0; at < count; ++at) {
            char c = chunk[at];
            if (c == '\n') {
                line[length] = '\0';
                onLine(line, length);
                length = 0;
                leading = true;
            } else if (c != '\r' && !(leading && c == ' ') && length + 1 < kLineCapacity) {
                leading = false;
                line[length++] = c;
            }
        }
    }
    Platform().closeFile(file);
    return true;
}

// The text of "<element>text</element>" when the line is that element, into value.
bool ElementText(const char* lineText, size_t length, const char* element, char (&value)[kValueCapacity]) {
    size_t name = strlen(element);
    if (length < 2 * name + 5 || lineText[0] != '<' || strncmp(lineText + 1, element, name) != 0 ||
        lineText[name + 1] != '>') {
        return false;
    }
    const char* start = lineText + name + 2;
    const char* end = lineText + length - name - 3;
    if (end < start || strncmp(end, "</", 2) != 0 || strncmp(end + 2, element, name) != 0 ||
        static_cast<size_t>(end - start) >= kValueCapacity ||
        memchr(start, '<', static_cast<size_t>(end - start))) {
        return false;
    }
    memcpy(value, start, static_cast<size_t>(end - start));
    value[end - start] = '\0';
    return true;
}

// What the index says of a session, from its kept scoring document.
struct SessionValues {
    char track[kValueCapacity];
    char start[kValueCapacity];
    char time[kValueCapacity];
    char cars[kValueCapacity];
    char first[kValueCapacity];
};
SessionValues values;

void ReadValues(const char* scoringPath) {
    values = SessionValues{};
    bool inSlots = false;
    bool placeOne = false;
    static char found[kValueCapacity];
    ScanLines(scoringPath, [&](const char* lineText, size_t length) {
        if (!inSlots) {
            inSlots = strcmp(lineText, "<Slots>") == 0;
            (void)(ElementText(lineText, length, "TrackName", values.track) ||
                   ElementText(lineText, length, "SessionStart", values.start) ||
                   ElementText(lineText, length, "SessionTime", values.time) ||
                   ElementText(lineText, length, "NumVehicles", values.cars));
            return;
        }
        if (strcmp(lineText, "<Slot>") == 0) {
            placeOne = false;
        } else if (ElementText(lineText, length, "Place", found)) {
            placeOne = strcmp(found, "1") == 0;
        } else if (placeOne && values.first[0] == '\0' &&
                   ElementText(lineText, length, "DriverName", found)) {
            FormatText(values.first, "%s", found);
        }
    });
}

int StemAgainstEntry(const void* stem, const void* entry) {
    return strcmp(static_cast<const char*>(stem), static_cast<const Entry*>(entry)->stem);
}

// The listing is sorted by stem by now.
Entry* ListedEntry(const char* stem) {
    return static_cast<Entry*>(bsearch(stem, listing.entries, static_cast<size_t>(listing.count),
                                       sizeof listing.entries[0], StemAgainstEntry));
}

// Keeps the earlier index's values for entry in the pool, as five texts one after the other.
void Cache(Entry& entry, const SessionValues& earlier) {
    const char* texts[] = {earlier.track, earlier.start, earlier.time, earlier.cars, earlier.first};
    size_t needed = 0;
    for (const char* value : texts) {
        needed += strlen(value) + 1;
    }
    if (listing.poolUsed + needed > kPoolCapacity) {
        return;
    }
    entry.cached = true;
    entry.cachedAt = listing.poolUsed;
    for (const char* value : texts) {
        size_t length = strlen(value) + 1;
        memcpy(listing.pool + listing.poolUsed, value, length);
        listing.poolUsed += length;
    }
}

void Uncache(const Entry& entry) {
    char* texts[] = {values.track, values.start, values.time, values.cars, values.first};
    const char* at = listing.pool + entry.cachedAt;
    for (char* value : texts) {
        size_t length = strlen(at);
        memcpy(value, at, length + 1);
        at += length + 1;
    }
}

// Marks the entries the earlier index lists, and takes its values of those whose scoring document
// has the size it lists.
void ReadEarlierIndex() {
    static char found[kValueCapacity];
    static char scoringBytes[kValueCapacity];
    static char scoringStem[kStemCapacity];
    static KeptName parsed;
    static SessionValues earlier;
    ScanLines(indexPath, [&](const char* lineText, size_t length) {
        if (strcmp(lineText, "<Session>") == 0) {
            earlier = SessionValues{};
            scoringBytes[0] = scoringStem[0] = '\0';
        } else if (strcmp(lineText, "</Session>") == 0) {
            Entry* entry = scoringStem[0] != '\0' ? ListedEntry(scoringStem) : nullptr;
            if (entry != nullptr && entry->scoring && scoringBytes[0] != '\0' &&
                strtoull(scoringBytes, nullptr, 10) == entry->scoringBytes) {
                Cache(*entry, earlier);
            }
        } else if (ElementText(lineText, length, "ScoringFile", found) ||
                   ElementText(lineText, length, "StreamFile", found)) {
            Entry* entry =
                ParseKeptName(found, &parsed) && !parsed.temporary ? ListedEntry(parsed.stem) : nullptr;
            if (entry != nullptr) {
                entry->listed = true;
                if (!parsed.stream) {
                    FormatText(scoringStem, "%s", parsed.stem);
                }
            }
        } else {
            (void)(ElementText(lineText, length, "ScoringBytes", scoringBytes) ||
                   ElementText(lineText, length, "TrackName", earlier.track) ||
                   ElementText(lineText, length, "SessionStart", earlier.start) ||
                   ElementText(lineText, length, "SessionTime", earlier.time) ||
                   ElementText(lineText, length, "NumVehicles", earlier.cars) ||
                   ElementText(lineText, length, "First", earlier.first));
        }
    });
}

void RemoveTemporaries(const char* folder) {
    for (int at = 0; at < listing.temporaryCount; ++at) {
        FormatText(path, "%s\\%s", folder, listing.temporaries[at]);
        Platform().removeFile(path);
    }
}

bool RemoveEntry(const char* folder, const Entry& entry) {
    bool removed = true;
    static const char* const kEndings[] = {"-Scoring.xml", "-Stream.xml"};
    for (const char* ending : kEndings) {
        FormatText(path, "%s\\%s%s", folder, entry.stem, ending);
        FileOutcome outcome = Platform().removeFile(path);
        if (outcome != FileOutcome::kDone && outcome != FileOutcome::kMissing) {
            NoteFailure(kNotRemoved, path);
            removed = false;
        }
    }
    return removed;
}

// The oldest sessions beyond the bound go, oldest first, only those the earlier index lists.
void ApplyBound(const char* folder, int keep, int maxMegabytes) {
    int count = listing.count;
    unsigned long long bytes = 0;
    for (int at = 0; at < listing.count; ++at) {
        bytes += listing.entries[at].scoringBytes + listing.entries[at].streamBytes;
    }
    const unsigned long long maxBytes = static_cast<unsigned long long>(maxMegabytes) * kMegabyte;
    unsigned removedCount = 0;
    for (int at = 0; at < listing.count && (count > keep || bytes > maxBytes); ++at) {
        Entry& entry = listing.entries[at];
        if (!entry.listed || !RemoveEntry(folder, entry)) {
            continue;
        }
        entry.removed = true;
        --count;
        bytes -= entry.scoringBytes + entry.streamBytes;
        ++removedCount;
    }
    if (removedCount > 0) {
        Log("The kept sessions in '%s' are more than [Sessions] Keep=%d or MaxMegabytes=%d allow; the oldest "
            "%u "
            "are removed.",
            folder, keep, maxMegabytes, removedCount);
    }
}

void WriteLineOf(DocumentFile& file, const char* format, const char* value) {
    FormatText(text, format, value);
    file.WriteLine(text, strlen(text));
}

void WriteEntry(DocumentFile& file, const char* folder, const Entry& entry) {
    if (entry.cached) {
        Uncache(entry);
    } else if (entry.scoring) {
        FormatText(path, "%s\\%s-Scoring.xml", folder, entry.stem);
        ReadValues(path);
    } else {
        values = SessionValues{};
    }
    WriteLineOf(file, "%s", "<Session>");
    WriteLineOf(file, " <Kind>%s</Kind>", entry.kind);
    WriteLineOf(file, " <Unfinished>%s</Unfinished>", entry.unfinished ? "1" : "0");
    WriteLineOf(file, " <TrackName>%s</TrackName>", values.track);
    WriteLineOf(file, " <SessionStart>%s</SessionStart>", values.start);
    WriteLineOf(file, " <SessionTime>%s</SessionTime>", values.time);
    WriteLineOf(file, " <NumVehicles>%s</NumVehicles>", values.cars);
    WriteLineOf(file, " <First>%s</First>", values.first);
    static char size[32];
    if (entry.scoring) {
        FormatText(text, " <ScoringFile>%s-Scoring.xml</ScoringFile>", entry.stem);
        file.WriteLine(text, strlen(text));
        FormatText(size, "%llu", entry.scoringBytes);
        WriteLineOf(file, " <ScoringBytes>%s</ScoringBytes>", size);
    }
    if (entry.stream) {
        FormatText(text, " <StreamFile>%s-Stream.xml</StreamFile>", entry.stem);
        file.WriteLine(text, strlen(text));
        FormatText(size, "%llu", entry.streamBytes);
        WriteLineOf(file, " <StreamBytes>%s</StreamBytes>", size);
    }
    WriteLineOf(file, "%s", "</Session>");
}

void WriteIndex(const char* folder) {
    TemporaryPathOf(indexPath, indexTemporaryPath);
    Publication outcome = PublishDocument(indexTemporaryPath, indexPath, [&](DocumentFile& file) {
        WriteLineOf(file, "%s", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        WriteLineOf(file, "%s", "<SessionIndex>");
        for (int at = 0; at < listing.count; ++at) {
            if (!listing.entries[at].removed) {
                WriteEntry(file, folder, listing.entries[at]);
            }
        }
        WriteLineOf(file, "%s", "</SessionIndex>");
    });
    switch (outcome.failure) {
    case Failure::kNone:
        SumUpStreak(state.streak, "the kept sessions' index", indexPath, true);
        return;
    case Failure::kNotWritten:
        NoteFailure(kNotWritten, indexPath);
        return;
    case Failure::kNotReplaced:
        NoteFailure(kNotReplaced, indexPath);
        return;
    default:
        NoteFailure(kTemporaryNotMade, indexPath);
        return;
    }
}

} // namespace

void RemakeSessionIndex(const char* folder, int keep, int maxMegabytes) {
    listing.count = 0;
    listing.temporaryCount = 0;
    listing.poolUsed = 0;
    FormatText(indexPath, "%s\\%s", folder, kSessionIndexName);
    if (Platform().listFolder(folder, TakeListed, nullptr) != FileOutcome::kDone) {
        NoteFailure(kNotListed, folder);
        return;
    }
    qsort(listing.entries, static_cast<size_t>(listing.count), sizeof listing.entries[0], ByStem);
    RemoveTemporaries(folder);
    ReadEarlierIndex();
    ApplyBound(folder, keep < kMostKeptSessions ? keep : kMostKeptSessions, maxMegabytes);
    WriteIndex(folder);
}

void EndSessionIndexStreak() {
    SumUpStreak(state.streak, "the kept sessions' index", indexPath, false);
}

void ResetSessionIndex() {
    state = IndexState{};
}
