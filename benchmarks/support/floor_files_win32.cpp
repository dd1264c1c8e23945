// The floor's files through GetFileAttributesExA, CreateFileA, WriteFile and CloseHandle; the
// temporary file is renamed over the data file through the handle that wrote it
// (SetFileInformationByHandle, FileRenameInfo), which costs the Wine server fewer requests than
// MoveFileExA and blocks the same readers.
#include "benchmarks/support/floor_files.h"

#include <string.h>
#include <windows.h>

namespace {

// Publishes a document by writing the temporary file and renaming it over the data file while its
// handle is still open, then closing it. The rename needs the full path in a variable-length
// record, which is built on the first update and reused while the data path stays the same. That
// record is one shared static without a lock, so publishing belongs on one thread. Stream files
// are opened for appending and share the same write routine.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FILE_RENAME_INFO with room for a full path; made once for the data path the floor writes.
struct RenameTarget {
    // The path as the caller gave it, which is the key for reuse; static storage makes it empty at
    // first.
    char path[2048];
    DWORD size;
    union {
        FILE_RENAME_INFO info;
        // Gives the name at the end of info its room, since the structure itself declares just one
        // character of it.
        unsigned char bytes[sizeof(FILE_RENAME_INFO) + sizeof(WCHAR) * 2 * MAX_PATH];
    };
};
RenameTarget renameTarget;

const RenameTarget* TargetOf(const char* dataPath) {
    RenameTarget& t = renameTarget;
    if (strcmp(t.path, dataPath) == 0) {
        return &t;
    }
    WCHAR wide[MAX_PATH];
    constexpr DWORD kNameRoom = (sizeof t.bytes - offsetof(FILE_RENAME_INFO, FileName)) / sizeof(WCHAR);
    if (MultiByteToWideChar(CP_ACP, 0, dataPath, -1, wide, MAX_PATH) == 0) {
        return nullptr;
    }
    DWORD length = GetFullPathNameW(wide, kNameRoom, t.info.FileName, nullptr);
    // On success the length excludes the terminator; when the room is too small it is the size
    // needed, terminator included, so kNameRoom or more means nothing usable was written.
    if (length == 0 || length >= kNameRoom) {
        return nullptr;
    }
    t.info.ReplaceIfExists = TRUE;
    t.info.RootDirectory = nullptr;
    // Counted in bytes without the terminator, while size below covers the header, the name and
    // the terminator.
    t.info.FileNameLength = length * sizeof(WCHAR);
    t.size = static_cast<DWORD>(offsetof(FILE_RENAME_INFO, FileName) + (length + 1) * sizeof(WCHAR));
    strncpy(t.path, dataPath, sizeof t.path - 1);
    return &t;
}

bool WriteAll(HANDLE file, const char* bytes, size_t length) {
    DWORD written = 0;
    // A length too large for a DWORD is cut by the cast and then fails the comparison with
    // written.
    return WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) != 0 && written == length;
}

} // namespace

bool OpenFloorStream(const char* path, FloorStreamFile* file) {
    // Append access without general write access makes each write land at the end of the file, so
    // no seek is needed.
    HANDLE opened =
        CreateFileA(path, FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    *file = reinterpret_cast<FloorStreamFile>(opened);
    return opened != INVALID_HANDLE_VALUE;
}

bool WriteFloorStream(FloorStreamFile file, const char* bytes, size_t length) {
    return WriteAll(reinterpret_cast<HANDLE>(file), bytes, length);
}

bool CloseFloorStream(FloorStreamFile file) {
    return CloseHandle(reinterpret_cast<HANDLE>(file)) != 0;
}

bool PublishFloorDocument(const FloorFiles& files, const char* document, size_t length) {
    WIN32_FILE_ATTRIBUTE_DATA settings;
    if (GetFileAttributesExA(files.settingsPath, GetFileExInfoStandard, &settings) == 0) {
        return false;
    }
    const RenameTarget* target = TargetOf(files.dataPath);
    if (target == nullptr) {
        return false;
    }
    // DELETE access is what allows the rename through this handle.
    HANDLE file = CreateFileA(files.tempPath, GENERIC_WRITE | DELETE, kShareAll, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = WriteAll(file, document, length) &&
              SetFileInformationByHandle(file, FileRenameInfo, const_cast<FILE_RENAME_INFO*>(&target->info),
                                         target->size) != 0;
    return CloseHandle(file) != 0 && ok;
}
