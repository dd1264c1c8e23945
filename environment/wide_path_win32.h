// Paths at the Windows boundary: the plugin composes every path in UTF-8, and the wide-character
// file API takes it here, so that a working folder in any script (Сервер, レース, 🏁 flag) is named
// exactly. Paths too long for the plain form get the long form "\\?\" (or "\\?\UNC\").
#pragma once

#include <stddef.h>

// Every composed path (at most 2048 bytes of UTF-8, so at most 2047 wide characters) with the long
// form's prefix of up to eight characters in front.
constexpr size_t kWidePathCapacity = 2048 + 8;

// The plain form takes up to 259 characters for a file, and CreateDirectory 247 for a folder (room
// for an 8.3 name inside it). Longer absolute paths take the long form, which has no such limit.
constexpr size_t kLongestPlainPath = 247;

struct WidePath {
    wchar_t text[kWidePathCapacity];
    size_t length; // in wide characters, without the terminating zero
    bool valid;    // false when the path did not convert or does not fit
};

// Converts path into wide; a path that is not UTF-8 is refused (not valid) rather than guessed at,
// since a guess would name some other folder. A WidePath is large: callers keep theirs static,
// since a stack frame of more than a page would need a stack probe that Windows' kernel32 lacks.
void ToWidePath(const char* path, WidePath& wide);

// The wide text as UTF-8 into buffer; false when it does not fit into capacity.
bool ToUtf8(const wchar_t* text, char* buffer, size_t capacity);
