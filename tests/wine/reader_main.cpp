// A reader of the plugin's files under Wine, as live-timing tools read them: fopen, fread to the end,
// fclose, either in a tight loop or at a fixed interval, until a stop file appears. Every read is
// judged (document_shape.h) and written as one line to the output file when the reader stops:
//   FILE VERDICT BYTES SESSION_ID SESSION_TIME MILLISECONDS
// FILE is 0 for the scoring document and 1 for the stream; VERDICT is a letter of Verdict, or M when
// the file could not be opened. With --samples DIR the first reads of each kind and the first cut
// ones are kept as files, so the Linux side can check the verdicts with a real XML parser.
//
// usage: reader.exe --out FILE --stop FILE [--interval MS] [--seconds N] [--samples DIR] SCORING STREAM
//        reader.exe --judge scoring|stream FILE...   prints the verdict on each file, one a line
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
constexpr int kMostReads = 1 << 20;
constexpr int kSamplesPerVerdict = 3;
constexpr int kCutSamples = 20;

struct ReadRecord {
    unsigned char file;
    char verdict;
    unsigned length;
    long sessionId;
    double sessionTime;
    unsigned milliseconds;
};

struct Settings {
    const char* out = nullptr;
    const char* stop = nullptr;
    const char* samples = nullptr;
    const char* paths[2] = {nullptr, nullptr};
    int intervalMs = 0;
    int seconds = 60;
};

char documentBytes[kLargestDocument];
ReadRecord reads[kMostReads];
int readCount;

int Usage() {
    fprintf(stderr, "usage: reader.exe --out FILE --stop FILE [--interval MS] [--seconds N] [--samples DIR] "
                    "SCORING STREAM\n");
    return 2;
}

bool ParseArguments(int argc, char** argv, Settings& settings) {
    int pathCount = 0;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "--out") == 0 && hasValue) {
            settings.out = argv[++i];
        } else if (strcmp(argv[i], "--stop") == 0 && hasValue) {
            settings.stop = argv[++i];
        } else if (strcmp(argv[i], "--samples") == 0 && hasValue) {
            settings.samples = argv[++i];
        } else if (strcmp(argv[i], "--interval") == 0 && hasValue) {
            settings.intervalMs = atoi(argv[++i]);
        } else if (strcmp(argv[i], "--seconds") == 0 && hasValue) {
            settings.seconds = atoi(argv[++i]);
        } else if (argv[i][0] != '-' && pathCount < 2) {
            settings.paths[pathCount++] = argv[i];
        } else {
            return false;
        }
    }
    return settings.out != nullptr && settings.stop != nullptr && pathCount == 2;
}

// Reads the whole file as a reader does; -1 when it does not open.
long ReadWhole(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        return -1;
    }
    size_t length = 0;
    size_t got = 0;
    while (length < kLargestDocument &&
           (got = fread(documentBytes + length, 1, kLargestDocument - length, file)) > 0) {
        length += got;
    }
    fclose(file);
    return static_cast<long>(length);
}

void KeepSample(const Settings& settings, int file, char verdict, size_t length) {
    static int kept[2][128];
    int limit = verdict == kVerdictCut ? kCutSamples : kSamplesPerVerdict;
    int& count = kept[file][static_cast<unsigned char>(verdict) & 127];
    if (settings.samples == nullptr || count >= limit) {
        return;
    }
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\%d-%c-%d.xml", settings.samples, file, verdict, count++);
    FILE* sample = fopen(path, "wb");
    if (sample != nullptr) {
        fwrite(documentBytes, 1, length, sample);
        fclose(sample);
    }
}

void ReadOnce(const Settings& settings, int file, unsigned milliseconds) {
    if (readCount == kMostReads) {
        return;
    }
    ReadRecord& record = reads[readCount++];
    long length = ReadWhole(settings.paths[file]);
    record.file = static_cast<unsigned char>(file);
    record.milliseconds = milliseconds;
    record.length = length < 0 ? 0 : static_cast<unsigned>(length);
    record.sessionId = -1;
    record.sessionTime = -1.0;
    if (length < 0) {
        record.verdict = static_cast<char>(kVerdictNotOpened);
        return;
    }
    DocumentFacts facts = JudgeDocument(file == 0 ? kScoringFile : kStreamFile, documentBytes, record.length);
    record.verdict = static_cast<char>(facts.verdict);
    record.sessionId = facts.sessionId;
    record.sessionTime = facts.sessionTime;
    KeepSample(settings, file, record.verdict, record.length);
}

bool WriteReads(const char* path) {
    FILE* out = fopen(path, "w");
    if (out == nullptr) {
        return false;
    }
    for (int i = 0; i < readCount; ++i) {
        const ReadRecord& r = reads[i];
        fprintf(out, "%d %c %u %ld %.1f %u\n", r.file, r.verdict, r.length, r.sessionId, r.sessionTime,
                r.milliseconds);
    }
    return fclose(out) == 0;
}

int JudgeFiles(int argc, char** argv) {
    PublishedFile kind = strcmp(argv[2], "scoring") == 0 ? kScoringFile : kStreamFile;
    for (int i = 3; i < argc; ++i) {
        long length = ReadWhole(argv[i]);
        if (length < 0) {
            printf("%c\n", static_cast<char>(kVerdictNotOpened));
            continue;
        }
        DocumentFacts facts = JudgeDocument(kind, documentBytes, static_cast<size_t>(length));
        printf("%c\n", static_cast<char>(facts.verdict));
    }
    return 0;
}

bool StopFileThere(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && strcmp(argv[1], "--judge") == 0) {
        return JudgeFiles(argc, argv);
    }
    Settings settings;
    if (!ParseArguments(argc, argv, settings)) {
        return Usage();
    }
    ULONGLONG start = GetTickCount64();
    ULONGLONG nextCheck = start;
    for (ULONGLONG round = 0;; ++round) {
        ULONGLONG now = GetTickCount64();
        if (now >= nextCheck) {
            if (StopFileThere(settings.stop) ||
                now - start > static_cast<ULONGLONG>(settings.seconds) * 1000u) {
                break;
            }
            nextCheck = now + 50;
        }
        unsigned elapsed = static_cast<unsigned>(now - start);
        ReadOnce(settings, 0, elapsed);
        ReadOnce(settings, 1, elapsed);
        if (settings.intervalMs > 0) {
            ULONGLONG due = start + (round + 1) * static_cast<ULONGLONG>(settings.intervalMs);
            ULONGLONG after = GetTickCount64();
            if (due > after) {
                Sleep(static_cast<DWORD>(due - after));
            }
        }
    }
    if (!WriteReads(settings.out)) {
        fprintf(stderr, "reader: cannot write %s\n", settings.out);
        return 1;
    }
    return 0;
}
