// Converts paths between the plugin's UTF-8 and Windows' wide characters. Only absolute paths can
// take the long form: it switches off the system's own handling of "." and relative names, which
// the plugin's composed paths never contain.
#include "environment/wide_path_win32.h"

#include <windows.h>

namespace {

constexpr wchar_t kLongPrefix[] = L"\\\\?\\";
constexpr wchar_t kLongUncPrefix[] = L"\\\\?\\UNC\\";
constexpr size_t kPrefixRoom = 8;

bool IsDriveAbsolute(const wchar_t* path) {
    wchar_t letter = path[0] | 0x20;
    return letter >= L'a' && letter <= L'z' && path[1] == L':' && path[2] == L'\\';
}

bool IsUnc(const wchar_t* path) {
    return path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.';
}

// Copies count characters and the terminating zero to the front of path.text, after prefix.
void PutInFront(WidePath& path, const wchar_t* prefix, size_t prefixLength, const wchar_t* from,
                size_t count) {
    for (size_t i = 0; i < prefixLength; ++i) {
        path.text[i] = prefix[i];
    }
    for (size_t i = 0; i <= count; ++i) {
        path.text[prefixLength + i] = from[i];
    }
    path.length = prefixLength + count;
}

} // namespace

void ToWidePath(const char* path, WidePath& result) {
    result.valid = false;
    result.length = 0;
    result.text[0] = L'\0';
    wchar_t* converted = result.text + kPrefixRoom;
    constexpr int kRoom = static_cast<int>(kWidePathCapacity - kPrefixRoom);
    // Host texts are made UTF-8 before they become part of a path: anything else names no file.
    int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, converted, kRoom);
    if (count == 0) {
        return;
    }
    size_t length = static_cast<size_t>(count) - 1; // without the zero
    if (length > kLongestPlainPath && IsDriveAbsolute(converted)) {
        PutInFront(result, kLongPrefix, 4, converted, length);
    } else if (length > kLongestPlainPath && IsUnc(converted)) {
        PutInFront(result, kLongUncPrefix, 8, converted + 2, length - 2); // "\\server" loses its "\\"
    } else {
        PutInFront(result, L"", 0, converted, length);
    }
    result.valid = true;
}

bool ToUtf8(const wchar_t* text, char* buffer, size_t capacity) {
    int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (count == 0 || static_cast<size_t>(count) > capacity) {
        return false;
    }
    return WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, count, nullptr, nullptr) == count;
}
