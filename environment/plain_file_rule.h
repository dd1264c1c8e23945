// The one decision behind every write and removal the backends make: whether a file they opened is
// the folder's own plain file. The backends only gather facts (one query of the open file, and a
// look at its names when they must); this rule, the same on every platform, decides from them.
#pragma once

#include <stdint.h>

// What makes one file itself, whatever names it has: its volume and its number there.
struct FileIdentity {
    uint64_t volume;
    uint64_t index;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
};

// How the file's own final name compares with the name the plugin opened it by.
enum class NameLook : uint8_t {
    kNotLooked, // not looked at yet: the look costs more than the rest together
    kSame,      // the file's final name is its folder's final name and the name opened
    kOther,     // a link led elsewhere
};

struct PlainFileFacts {
    bool folder;       // a folder lies at the name
    bool reparsePoint; // a symbolic link or junction, opened as itself
    uint32_t links;    // the count of names the file has
    bool keptLink;     // the second name is the plugin's own kept link of this file (see NoteKeptLink)
    bool knownHere;    // this load found this very file plain at this name before
    NameLook name;
};

enum class PlainFileVerdict : uint8_t {
    kPlain,
    kNotPlain,   // a link, a file with a foreign second name: left alone
    kFolder,     // not a file at all
    kLookAtName, // the facts so far do not decide: look at the names, then ask again
};

PlainFileVerdict JudgePlainFile(const PlainFileFacts& facts);

// Remembers that the plugin gave the file identity a second name itself (the kept document beside
// a scoring file, or its name in "Sessions" beside a kept file): at either path key, two names are then
// no foreign link. The last such file of each of four sources (the scoring file, the stream file and
// the two kept files, by firstPathKey) is remembered.
void NoteKeptLink(FileIdentity identity, uint64_t firstPathKey, uint64_t secondPathKey);
// Whether the file identity, opened by the path of pathKey, is a kept link noted.
bool IsKeptLink(FileIdentity identity, uint64_t pathKey);
void ForgetKeptLink();
