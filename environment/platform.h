// The operating-system services the plugin relies on, behind one table of function pointers.
// Each platform has one backend file (platform_win32.cpp, platform_posix.cpp) that fills the table;
// tests replace single entries to make a service fail on demand.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct LocalTimeFields {
    unsigned short year;
    unsigned short month;
    unsigned short day;
    unsigned short hour;
    unsigned short minute;
    unsigned short second;
};

// What identifies one version of a file cheaply: its size and its last write time (in the
// platform's own units, only ever compared for equality), and how long ago that write was by the
// system's clock (0 for a time in the future).
struct FileStamp {
    unsigned long long size;
    unsigned long long writeTime;
    unsigned long long secondsSinceWrite;
};

// An open file as the backend keeps it (a Windows handle, a POSIX descriptor); kNoFile when none.
using PlatformFile = intptr_t;
constexpr PlatformFile kNoFile = -1;

// How a service that opens or removes a file by name went.
enum class FileOutcome : uint32_t {
    kDone,
    kMissing, // nothing lies at the name
    kRefused, // something other than the folder's own plain file lies there: a link, a file with a
              // second name, a folder; it is left alone, since writing or removing would reach beyond
    kFailed,  // the system said no: the file is held, access is denied, the folder is gone
};

// How giving a file a second name went (linkInPlace).
enum class LinkOutcome : uint32_t {
    kLinked,
    kNoLinks,       // the file system keeps no hard links (FAT, some network shares)
    kTemporaryHeld, // the temporary name is taken by something that cannot be removed now (held)
    kNotReplaced,   // the destination could not be replaced (a reader holds it)
    kFailed,        // no link was made: the source is held, or a link lies at the temporary name
    kSourceHeld,    // the source is held without delete sharing (a reader): none of its names can be
                    // renamed or removed, so no second name of it can be put in place now. Nothing is
                    // made, unless the holder came between: then the link stays at the temporary name
                    // until the holder lets go (removeSecondName removes it then)
};

// What a name in a folder stands for, as pathKind finds it.
enum PathKind : int { kPathMissing = 0, kPathFolder = 1, kPathOther = 2 };

// Paths passed to these services are UTF-8 texts with "\" as separator, as the plugin composes them;
// a relative path resolves against the process's working directory at the moment of the call.
struct PlatformServices {
    void (*localTime)(LocalTimeFields* out);
    // Fills buffer with the working directory; zero when it did not fit into capacity (buffer unchanged).
    int (*currentDirectory)(char* buffer, unsigned long capacity);
    // Nonzero only when this call made the folder.
    int (*createDirectory)(const char* path);
    // What lies at path: nothing, a folder, or anything else (a file, a device).
    PathKind (*pathKind)(const char* path);
    // Fills stamp for an existing file; zero when there is no such file.
    int (*fileStamp)(const char* path, FileStamp* stamp);
    // GetPrivateProfileIntW's answer, taken as a signed integer.
    int (*profileInt)(const char* section, const char* key, int defaultValue, const char* iniPath);

    // Creates a temporary file new, for writing and for being put in place by replaceWithFile. A
    // stale plain file at the name is removed first; a link there is refused, never written through.
    FileOutcome (*createTemporary)(const char* path, PlatformFile* file);
    // Opens an existing file for appending, only when it is the folder's own plain file; *size is its
    // size. With createMissing a missing file is made (empty) instead of answering kMissing.
    FileOutcome (*openForAppending)(const char* path, int createMissing, PlatformFile* file,
                                    unsigned long long* size);
    // Opens an existing file for reading, only when it is the folder's own plain file; its writers
    // and readers go on sharing it.
    FileOutcome (*openForReading)(const char* path, PlatformFile* file);
    // The count of bytes the system took, short on failure. Bytes go to the file as they are.
    size_t (*writeFile)(PlatformFile file, const void* bytes, size_t count);
    // Reads up to count bytes as they are; the count read, 0 at the file's end or on failure.
    size_t (*readFile)(PlatformFile file, void* bytes, size_t count);
    // Cuts an open file back to size bytes; nonzero on success.
    int (*cutFile)(PlatformFile file, unsigned long long size);
    // Puts the open temporary file in place of destination in one step, through its handle, so that
    // a reader opening destination gets the old file or the new one, never a mix; nonzero on
    // success. Fails while the destination is held open without delete sharing (on Windows) or by
    // any handle (under Wine). The file stays open.
    int (*replaceWithFile)(PlatformFile temporary, const char* temporaryPath, const char* destination);
    // Gives source, the open plain file at sourcePath, the second name destination in one step: a
    // hard link made at temporaryPath, checked to be that very file, then put in place of
    // destination (tried again up to retries times, a brief pause before each), so that a reader
    // of destination gets the old file or this one. No data is copied, so it works on a full disk.
    // Nothing stays at temporaryPath once source is closed. Where destination is that file already,
    // nothing is done. The plain-file checks take the file with both names as the plugin's own, not
    // as a foreign link (see NoteKeptLink). A source that a reader holds without delete sharing is
    // looked at again as often before the answer is kSourceHeld (on Windows; never elsewhere).
    LinkOutcome (*linkInPlace)(PlatformFile source, const char* sourcePath, const char* temporaryPath,
                               const char* destination, int retries);
    // Closes; nonzero only when the close succeeded.
    int (*closeFile)(PlatformFile file);
    // Closes a temporary file and removes it, through its handle where the system allows.
    void (*discardFile)(PlatformFile temporary, const char* temporaryPath);
    // Removes the file at path, only when it is the folder's own plain file.
    FileOutcome (*removeFile)(const char* path);
    // Removes the name path only where the file there has exactly two names and the other is
    // documentPath: a second name the plugin gave its own document and could not put in place (a
    // load does not remember the links an earlier one left). The document keeps its bytes and its
    // name; anything else at path, a plain file with one name included, is kRefused.
    FileOutcome (*removeSecondName)(const char* path, const char* documentPath);
    // Takes the lock of an output folder for this caller alone: kRefused while another holds it, in
    // this process (a second copy of the DLL) or another. unlockFolder lets it go, as does the end of
    // the process. On Windows it is a named mutex of the system's, named after the folder's full path,
    // so that nothing lies in the folder and nothing keeps it from being deleted; on POSIX a record
    // lock on the folder's "Zolvarin.lock".
    FileOutcome (*lockFolder)(const char* folder, PlatformFile* lock);
    void (*unlockFolder)(PlatformFile lock, const char* folder);
    // Waits about a millisecond on the calling thread: the pause before retrying a replacement.
    void (*pauseBriefly)();
    // A clock that only goes forward, in milliseconds from some moment of its own.
    unsigned long long (*milliseconds)();
    // The line end the plugin's files carry: "\r\n" on Windows, "\n" elsewhere. The writers put it
    // in themselves; files take their bytes as they are.
    const char* lineEnd;
    // The longest path, in the system's wide characters, that goes to it in the plain form; longer
    // absolute paths take the long form ("\\?\" on Windows). 0 when there is no such limit.
    unsigned longestPlainPath;
    // Memory for plugin objects; null when none can be had. Never throws.
    void* (*allocate)(size_t size) noexcept;
    void (*release)(void* memory) noexcept;
    // Whether every byte from start to start + size can be read now. For memory the host hands over,
    // which the plugin does not trust: the Windows backend touches every page and catches the access
    // violation; other backends cannot catch one and answer yes.
    int (*memoryReadable)(const void* start, size_t size);
    // The length of a zero-terminated text the host hands over, into length; zero (length unchanged)
    // when the text runs into memory that cannot be read, as memoryReadable finds it.
    int (*textLength)(const char* text, size_t* length);
    // The host's 8-bit text, read no further than capacity bytes (terminated or not), as UTF-8 into
    // buffer, zero-terminated and cut, if it must be, between characters. Valid UTF-8 passes as it
    // is; any other text is read in the 8-bit code page the host's own calls use: the ANSI code page
    // on Windows, Windows-1252 in the native build. Paths are composed in UTF-8 alone from it.
    void (*hostTextToUtf8)(const char* text, size_t capacity, char* buffer, size_t bufferCapacity);
    // Calls each(context, name, size) for every plain file in folder (no folders, no links), name as
    // UTF-8 without the folder, in no particular order; a name that does not fit 255 bytes is left
    // out. kRefused when folder itself is a link or junction (it is not listed: what lies behind it
    // is not the plugin's), kMissing when nothing lies there, kFailed when it cannot be read.
    FileOutcome (*listFolder)(const char* folder,
                              void (*each)(void* context, const char* name, unsigned long long size),
                              void* context);
};

// The services in force.
const PlatformServices& Platform() noexcept;

// The backend's own table, as this platform provides it.
const PlatformServices& BackendServices() noexcept;

// Puts another table in force (tests use it to inject failures); null restores the backend's own.
void UsePlatformServices(const PlatformServices* services) noexcept;

// Asks the system to stop thread attach and detach notifications for this module (Windows only).
void DisableThreadNotifications(void* module);
