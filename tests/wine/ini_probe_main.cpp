// Puts every row of the shared INI cases to the real GetPrivateProfileIntA (run it under Wine or
// Windows), so the expected answers the POSIX reader is tested against stay those of the real service.
// Exits with 0 only when every row gives its expected answer.
#include "tests/shared/ini_case.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

namespace {

const IniCase kCases[] = {
#include "tests/shared/ini_cases.inc"
};

// Each row gets its own file: Windows keeps recently read INI files cached, and a rewritten file
// within the same second could be answered from the cache.
void CaseFileName(unsigned index, char* name, size_t capacity) {
    snprintf(name, capacity, "ini_probe_case_%u.ini", index);
}

bool WriteCaseFile(const char* name, const IniCase& row) {
    DeleteFileA(name);
    if (row.content == NULL)
        return true;
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = row.contentSize != 0 ? (DWORD)row.contentSize : (DWORD)strlen(row.content);
    DWORD written = 0;
    BOOL ok = WriteFile(file, row.content, size, &written, NULL);
    CloseHandle(file);
    return ok != FALSE && written == size;
}

} // namespace

int main() {
    unsigned failures = 0;
    unsigned count = (unsigned)(sizeof(kCases) / sizeof(kCases[0]));
    for (unsigned i = 0; i < count; ++i) {
        const IniCase& row = kCases[i];
        char name[64];
        CaseFileName(i, name, sizeof(name));
        if (!WriteCaseFile(name, row)) {
            printf("FAIL %s: cannot write %s\n", row.name, name);
            ++failures;
            continue;
        }
        // With a bare file name the service would look in the Windows folder.
        char path[MAX_PATH];
        DWORD length = GetFullPathNameA(name, MAX_PATH, path, NULL);
        if (length == 0 || length >= MAX_PATH) {
            printf("FAIL %s: no full path for %s\n", row.name, name);
            ++failures;
            continue;
        }
        int got = (int)GetPrivateProfileIntA(row.section, row.key, row.defaultValue, path);
        if (got == row.expected) {
            printf("ok %s\n", row.name);
        } else {
            printf("FAIL %s: got %d expected %d\n", row.name, got, row.expected);
            ++failures;
        }
        DeleteFileA(name);
    }
    printf("%u of %u cases match\n", count - failures, count);
    return failures == 0 ? 0 : 1;
}
