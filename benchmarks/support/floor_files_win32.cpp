// The floor's files through CreateFileA, WriteFile, MoveFileExA and CloseHandle.
#include "benchmarks/support/floor_files.h"

#include <windows.h>

namespace {

bool WriteWhole(const char* path, DWORD access, DWORD disposition, const char* bytes, size_t length) {
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) != 0 && written == length;
    return CloseHandle(file) != 0 && ok;
}

} // namespace

bool PublishFloor(const FloorFiles& files, const FloorOutput& output) {
    if (!WriteWhole(files.tempPath, GENERIC_WRITE, CREATE_ALWAYS, output.document, output.documentLength) ||
        MoveFileExA(files.tempPath, files.dataPath, MOVEFILE_REPLACE_EXISTING) == 0) {
        return false;
    }
    if (output.streamLength > 0 &&
        !WriteWhole(files.streamPath, FILE_APPEND_DATA, OPEN_ALWAYS, output.stream, output.streamLength)) {
        return false;
    }
    return output.filteredLength == 0 || WriteWhole(files.filteredPath, FILE_APPEND_DATA, OPEN_ALWAYS,
                                                    output.filtered, output.filteredLength);
}
