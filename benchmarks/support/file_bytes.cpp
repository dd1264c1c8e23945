// Plain fopen/fread/fwrite in binary mode: the benchmark's own file handling, never timed.
#include "benchmarks/support/file_bytes.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Loads whole files into memory, writes them out, and compares two of them by loading both at
// once. The reader doubles its buffer as it fills and leaves length untouched when it returns
// null.
char* ReadFileBytes(const char* path, size_t* length) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    size_t capacity = 1 << 16, used = 0;
    char* bytes = static_cast<char*>(malloc(capacity + 1));
    for (size_t got; bytes != nullptr && (got = fread(bytes + used, 1, capacity - used, file)) > 0;) {
        used += got;
        // A full buffer must grow now, or the next fread would ask for 0 bytes and end the loop:
        // 65536 becomes 131072.
        if (used == capacity) {
            capacity *= 2;
            char* larger = static_cast<char*>(realloc(bytes, capacity + 1));
            // A failed realloc keeps the old block, so it is freed here; the null stored next ends
            // the loop.
            if (larger == nullptr) {
                free(bytes);
            }
            bytes = larger;
        }
    }
    fclose(file);
    if (bytes != nullptr) {
        bytes[used] = '\0';
        *length = used;
    }
    return bytes;
}

bool WriteFileBytes(const char* path, const char* bytes, size_t length) {
    FILE* file = fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = fwrite(bytes, 1, length, file) == length;
    // fclose runs even after a short write, and reports bytes that fail only when flushed.
    return fclose(file) == 0 && ok;
}

bool SameFileBytes(const char* expected, const char* actual, char* message, size_t capacity) {
    size_t expectedLength = 0, actualLength = 0;
    char* a = ReadFileBytes(expected, &expectedLength);
    char* b = ReadFileBytes(actual, &actualLength);
    bool same = false;
    if (a == nullptr || b == nullptr) {
        snprintf(message, capacity, "cannot read %s", a == nullptr ? expected : actual);
    } else {
        size_t common = expectedLength < actualLength ? expectedLength : actualLength;
        size_t at = 0;
        while (at < common && a[at] == b[at]) {
            ++at;
        }
        // Files of 5 and 7 bytes that agree on the first 5 differ from byte 5 on.
        same = at == common && expectedLength == actualLength;
        if (!same) {
            snprintf(message, capacity, "%s (%zu bytes) and %s (%zu bytes) differ from byte %zu on", expected,
                     expectedLength, actual, actualLength, at);
        }
    }
    free(a);
    free(b);
    return same;
}
