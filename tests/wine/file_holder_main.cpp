// A reader under Wine that holds the plugin's files the unfriendly way: opened without any sharing
// (with --share, sharing reading and writing but not deletion, as fopen does), kept for a while, then
// let go, one file after the other, while the host runs. For each file it
// writes one line to the output file:
//   PATH TRIES HELD_VERDICT HELD_TIME AFTER_VERDICT AFTER_TIME HELD_MS
// HELD_* describe the document it held (TIME is the scoring document's SessionTime when the held
// file is the scoring document), AFTER_* the scoring document read a gap after letting go. It
// begins a gap after the file named by --start-after appears, and does not poll the plugin's files
// meanwhile: every open of theirs can make a replacement fail, and the log would show it. With
// --release-after, each hold lasts until that file appears and then HOLD milliseconds more.
//
// usage: file_holder.exe --out FILE --scoring PATH --start-after PATH [--release-after PATH]
//                        [--hold MS] [--gap MS] [--share] PATH...
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "tests/wine/document_shape.h"

#ifdef ZOLVARIN_BARE_CRT
extern "C" int _fltused = 0; // normally from the C++ runtime, which this build leaves out
#endif

namespace {

constexpr size_t kLargestDocument = 8u << 20;
constexpr int kMostFiles = 8;
constexpr int kOpenTries = 3000; // one a millisecond: the plugin's own handles are open only briefly

struct Settings {
    const char* out = nullptr;
    const char* scoring = nullptr;
    const char* startAfter = nullptr;
    const char* releaseAfter = nullptr;
    const char* files[kMostFiles] = {};
    int fileCount = 0;
    int holdMs = 1500;
    int gapMs = 500;
    DWORD sharing = 0;
};

char documentBytes[kLargestDocument];

bool ParseArguments(int argc, char** argv, Settings& settings) {
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--out") == 0 && hasValue) {
            settings.out = argv[++i];
        } else if (strcmp(argv[i], "--scoring") == 0 && hasValue) {
            settings.scoring = argv[++i];
        } else if (strcmp(argv[i], "--start-after") == 0 && hasValue) {
            settings.startAfter = argv[++i];
        } else if (strcmp(argv[i], "--release-after") == 0 && hasValue) {
            settings.releaseAfter = argv[++i];
        } else if (strcmp(argv[i], "--hold") == 0 && hasValue) {
            settings.holdMs = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--gap") == 0 && hasValue) {
            settings.gapMs = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--share") == 0) {
            settings.sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
        } else if (argv[i][0] != '-' && settings.fileCount < kMostFiles) {
            settings.files[settings.fileCount++] = argv[i];
        } else {
            return false;
        }
    }
    return settings.out != nullptr && settings.scoring != nullptr && settings.startAfter != nullptr &&
           settings.fileCount > 0;
}

PublishedFile KindOf(const char* path) {
    return strstr(path, "Scoring") != nullptr ? kScoringFile : kStreamFile;
}

// As a reader should: an open that fails (the plugin replacing the file just then) is tried again.
DocumentFacts ReadScoring(const char* path) {
    FILE* file = fopen(path, "rb");
    for (int tries = 1; file == nullptr && tries < 100; ++tries) {
        Sleep(1);
        file = fopen(path, "rb");
    }
    if (file == nullptr) {
        return DocumentFacts{kVerdictNotOpened, -1, -1.0};
    }
    size_t length = fread(documentBytes, 1, kLargestDocument, file);
    fclose(file);
    return JudgeDocument(kScoringFile, documentBytes, length);
}

bool WaitForFile(const char* path) {
    for (int i = 0; i < 1500; ++i) {
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
            return true;
        }
        Sleep(20);
    }
    return false;
}

HANDLE OpenHeld(const char* path, DWORD sharing, int* tries) {
    for (*tries = 1; *tries <= kOpenTries; ++*tries) {
        HANDLE handle =
            CreateFileA(path, GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return handle;
        }
        Sleep(1);
    }
    return INVALID_HANDLE_VALUE;
}

DocumentFacts ReadHeld(HANDLE handle, PublishedFile kind) {
    DWORD got = 0;
    DWORD capacity = static_cast<DWORD>(kLargestDocument);
    if (!ReadFile(handle, documentBytes, capacity, &got, nullptr)) {
        got = 0;
    }
    return JudgeDocument(kind, documentBytes, got);
}

void HoldOne(const Settings& settings, const char* path, FILE* out) {
    int tries = 0;
    HANDLE handle = OpenHeld(path, settings.sharing, &tries);
    if (handle == INVALID_HANDLE_VALUE) {
        fprintf(out, "%s %d M -1.0 M -1.0 0\n", path, tries - 1);
        return;
    }
    ULONGLONG from = GetTickCount64();
    DocumentFacts held = ReadHeld(handle, KindOf(path));
    if (settings.releaseAfter != nullptr) {
        WaitForFile(settings.releaseAfter);
    }
    Sleep(static_cast<DWORD>(settings.holdMs));
    CloseHandle(handle);
    unsigned heldMs = static_cast<unsigned>(GetTickCount64() - from);
    Sleep(static_cast<DWORD>(settings.gapMs));
    DocumentFacts after = ReadScoring(settings.scoring);
    fprintf(out, "%s %d %c %.1f %c %.1f %u\n", path, tries, held.verdict, held.sessionTime, after.verdict,
            after.sessionTime, heldMs);
}

} // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!ParseArguments(argc, argv, settings)) {
        fprintf(stderr, "usage: file_holder.exe --out FILE --scoring PATH --start-after PATH "
                        "[--release-after PATH] [--hold MS] [--gap MS] [--share] PATH...\n");
        return 2;
    }
    FILE* out = fopen(settings.out, "w");
    if (out == nullptr || !WaitForFile(settings.startAfter)) {
        fprintf(stderr, "file_holder: no output file, or %s did not appear\n", settings.startAfter);
        return 1;
    }
    Sleep(static_cast<DWORD>(settings.gapMs));
    for (int i = 0; i < settings.fileCount; ++i) {
        HoldOne(settings, settings.files[i], out);
        fflush(out);
    }
    return fclose(out) == 0 ? 0 : 1;
}
