// A stand-in for the host at machine level, for tests under Wine: loads the DLL and finds its exports
// (tools/host_side/plugin_dll_win32.h), holds plugin objects by the pointer CreatePluginObject
// returns and calls slot N of their virtual tables by number (tools/host_side/slot_calls.h). Its slot
// table is its own, written from the host interface's slot list, so a layout mistake in the plugin's
// headers cannot hide behind the same mistake here. C runtime only.
//
// Reads one command per line from the script named by its argument and prints one line per answer:
//   load PATH | unload | exports | create K | destroy K | destroy-null
//   slot K N [INT]     call slot N of object K (INT is slot 1's version number; slot 0 deletes K)
//   slots K            call slots 1 to 45 of object K in order (slot 10 with an empty record)
//   scoring K FILE     call slot 10 of object K with the record held in FILE (see RecordFile below)
//   repeat COUNT CMD   run CMD COUNT times, printing nothing for it
//   chdir DIR | echo TEXT   (DIR in UTF-8)
//   hold PATH          open the existing file PATH without sharing, so that nothing can replace it
//   hold-shared PATH   open it sharing reading and writing but not its removal, as most readers do
//   release            close the file that hold or hold-shared opened
//   copy FROM TO       write the bytes of FROM into TO, as an editor saves a file: TO gets the time of
//                      this write, not FROM's
//   delete-tree PATH   remove the file or folder PATH with all it holds, as someone cleaning up does
//   make-file PATH     create PATH as an empty file
//   wait-for PATH      wait until PATH exists (another host process makes it), two minutes at most
//   fill PATH          write zeros to a new file PATH until its disk is full
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "tests/shared/record_file.h"
#include "tools/host_side/folder_tree_win32.h"
#include "tools/host_side/host_layout.h"
#include "tools/host_side/plugin_dll_win32.h"
#include "tools/host_side/slot_calls.h"

#ifdef ZOLVARIN_BARE_CRT
extern "C" int _fltused = 0; // normally from the C++ runtime, which this build leaves out
#endif

namespace {

// What each slot answers, by slot number: 'D' destructor, 'V' no result, 'B' truth value, 'I' integer.
constexpr char kSlotKinds[kSlotCount + 1] = "DVVVVVVVVBVIVBVBBVVVBBVVBVBVVVVVVVVVBBBVVBBVVV";
constexpr int kObjectCapacity = 16;

struct Host {
    PluginDll dll = {};
    void* objects[kObjectCapacity] = {};
    bool quiet = false;
    HANDLE held = INVALID_HANDLE_VALUE;
};

constexpr size_t kPageSize = 4096;

void Say(Host& host, const char* format, ...) {
    if (host.quiet) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
    printf("\n");
    fflush(stdout);
}

void* ObjectAt(Host& host, long index) {
    if (index < 0 || index >= kObjectCapacity || host.objects[index] == nullptr) {
        printf("error no object %ld\n", index);
        exit(2);
    }
    return host.objects[index];
}

void CallSlot(Host& host, long index, int slot, const char* argument) {
    void* pluginObject = ObjectAt(host, index);
    static char emptyRecord[1024]; // an all-zero scoring record: no vehicles, no stream
    static const char emptyStream[1] = "";
    const void* pointerArgument = nullptr;
    if (slot == kSlotUpdateScoring) {
        const char* stream = emptyStream;
        memcpy(emptyRecord + session_at::kResultStream, &stream, sizeof stream);
        pointerArgument = emptyRecord;
    }
    char line[64];
    switch (kSlotKinds[slot]) {
    case 'V':
        if (slot == kSlotStartup) {
            CallStartupSlot(pluginObject, atoi(argument));
        } else {
            CallPointerSlot(pluginObject, slot, pointerArgument);
        }
        snprintf(line, sizeof line, "slot %d done", slot);
        break;
    case 'B':
        snprintf(line, sizeof line, "slot %d %s", slot, CallTruthSlot(pluginObject, slot) ? "true" : "false");
        break;
    case 'I':
        snprintf(line, sizeof line, "slot %d %d", slot, CallNumberSlot(pluginObject, slot));
        break;
    case 'D':
        CallDeletingDestructor(pluginObject);
        host.objects[index] = nullptr;
        snprintf(line, sizeof line, "slot %d deleted", slot);
        break;
    default:
        snprintf(line, sizeof line, "slot %d not callable", slot);
    }
    Say(host, "%s", line);
}

uint32_t ReadNumber(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// One block of a record in memory: from malloc, as the host's own memory would be, or ending where
// a page that cannot be read begins.
struct Block {
    char* bytes = nullptr;
    char* pages = nullptr;
    size_t pageBytes = 0;
};

Block PlaceBlock(size_t size, size_t readableSize, bool endAtNoAccess) {
    Block block;
    if (!endAtNoAccess) {
        block.bytes = static_cast<char*>(calloc(1, size));
        return block;
    }
    size_t readablePages = (readableSize + kPageSize - 1) / kPageSize;
    block.pageBytes = (readablePages + 1) * kPageSize;
    block.pages =
        static_cast<char*>(VirtualAlloc(nullptr, block.pageBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD previous = 0;
    if (block.pages == nullptr ||
        !VirtualProtect(block.pages + readablePages * kPageSize, kPageSize, PAGE_NOACCESS, &previous)) {
        printf("error cannot place a block before a page without access\n");
        exit(2);
    }
    block.bytes = block.pages + readablePages * kPageSize - readableSize;
    return block;
}

void FreeBlock(Block& block) {
    if (block.pages != nullptr) {
        VirtualFree(block.pages, 0, MEM_RELEASE);
    } else {
        free(block.bytes);
    }
}

// Reads the record file named by path (tests/shared/record_file.h), places its blocks and calls slot 10.
void CallScoring(Host& host, long index, const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        printf("error cannot open %s\n", path);
        exit(2);
    }
    unsigned char header[24];
    if (fread(header, 1, sizeof header, file) != sizeof header || memcmp(header, "ZVREC1", 6) != 0) {
        printf("error bad record file %s\n", path);
        exit(2);
    }
    uint32_t sessionBytes = ReadNumber(header + 8), vehicleBytes = ReadNumber(header + 12);
    uint32_t streamBytes = ReadNumber(header + 16), flags = ReadNumber(header + 20);
    bool atNoAccess = (flags & record_file::kBlocksEndAtNoAccess) != 0;
    bool terminated = (flags & record_file::kUnterminatedStream) == 0;
    size_t sessionSize = atNoAccess || sessionBytes > session_at::kSize ? sessionBytes : session_at::kSize;
    Block session = PlaceBlock(sessionSize, sessionSize, atNoAccess);
    Block vehicles = PlaceBlock(vehicleBytes + 1, vehicleBytes, atNoAccess);
    Block stream = PlaceBlock(streamBytes + 1, streamBytes + (terminated ? 1 : 0), atNoAccess);
    size_t got = fread(session.bytes, 1, sessionBytes, file) + fread(vehicles.bytes, 1, vehicleBytes, file) +
                 fread(stream.bytes, 1, streamBytes, file);
    fclose(file);
    if (got != sessionBytes + vehicleBytes + streamBytes) {
        printf("error short record file %s\n", path);
        exit(2);
    }
    if (terminated) {
        stream.bytes[streamBytes] = '\0';
    }
    const char* streamPointer = (flags & record_file::kNullStream) ? nullptr : stream.bytes;
    const char* vehiclePointer = (flags & record_file::kInvalidVehicles) ? reinterpret_cast<const char*>(16)
                                 : (flags & record_file::kNullVehicles)  ? nullptr
                                                                         : vehicles.bytes;
    // A session record cut short holds only the pointers that fit into it.
    if (sessionSize >= session_at::kResultStream + sizeof streamPointer) {
        memcpy(session.bytes + session_at::kResultStream, &streamPointer, sizeof streamPointer);
    }
    if (sessionSize >= session_at::kVehicleArray + sizeof vehiclePointer) {
        memcpy(session.bytes + session_at::kVehicleArray, &vehiclePointer, sizeof vehiclePointer);
    }
    CallPointerSlot(ObjectAt(host, index), kSlotUpdateScoring, session.bytes);
    FreeBlock(session);
    FreeBlock(vehicles);
    FreeBlock(stream);
    Say(host, "scoring %s", path);
}

// Two host processes take turns by files: one makes a file with make-file, the other waits for it.
// The bound only ends a run whose partner has died; a live one answers within seconds.
bool WaitFor(const char* path) {
    constexpr DWORD kLongestWait = 120000; // milliseconds
    DWORD start = GetTickCount();
    while (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start > kLongestWait) {
            return false;
        }
        Sleep(1);
    }
    return true;
}

// Writes ever smaller pieces until not even one byte fits: the disk is then full to the byte.
bool Fill(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    static char zeros[64 * 1024];
    for (DWORD piece = sizeof zeros; piece > 0; piece /= 2) {
        DWORD written = 0;
        while (WriteFile(file, zeros, piece, &written, nullptr) != 0 && written == piece) {
        }
    }
    CloseHandle(file);
    return true;
}

void Load(Host& host, const char* path) {
    char message[1024 + 64]; // a path from a script line (under 1024 bytes) and a few words
    if (!LoadPluginDll(path, host.dll, message, sizeof message)) {
        printf("error %s\n", message);
        exit(2);
    }
    Say(host, "loaded");
}

// Scripts are UTF-8: a folder name in any script reaches the system whole.
bool ChangeDirectory(const char* path) {
    wchar_t wide[MAX_PATH];
    return MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, MAX_PATH) != 0 && SetCurrentDirectoryW(wide) != 0;
}

void Run(Host& host, char* line);

void Repeat(Host& host, char* rest) {
    char* command = nullptr;
    long count = strtol(rest, &command, 10);
    bool wasQuiet = host.quiet;
    host.quiet = true;
    char copy[512];
    for (long i = 0; i < count; ++i) {
        snprintf(copy, sizeof copy, "%s", command + strspn(command, " "));
        Run(host, copy);
    }
    host.quiet = wasQuiet;
    Say(host, "repeated %ld", count);
}

// Copies with the C runtime rather than CopyFileA, which would give the copy the source's write time.
bool CopyBytes(const char* from, const char* to) {
    FILE* source = fopen(from, "rb");
    if (source == nullptr) {
        return false;
    }
    FILE* target = fopen(to, "wb");
    bool copied = target != nullptr;
    char buffer[4096];
    for (size_t count; copied && (count = fread(buffer, 1, sizeof buffer, source)) > 0;) {
        copied = fwrite(buffer, 1, count, target) == count;
    }
    fclose(source);
    if (target != nullptr) {
        copied = fclose(target) == 0 && copied;
    }
    return copied;
}

void Run(Host& host, char* line) {
    line[strcspn(line, "\r\n")] = '\0';
    char* rest = line + strcspn(line, " ");
    if (*rest != '\0') {
        *rest++ = '\0';
    }
    const char* word = line;
    char* argumentText = nullptr;
    long number = strtol(rest, &argumentText, 10);
    argumentText += strspn(argumentText, " ");
    if (word[0] == '\0' || word[0] == '#') {
        return;
    } else if (strcmp(word, "load") == 0) {
        Load(host, rest);
    } else if (strcmp(word, "unload") == 0) {
        FreePluginDll(host.dll);
        Say(host, "unloaded");
    } else if (strcmp(word, "exports") == 0) {
        const char* first = host.dll.name();
        bool stable = host.dll.name() == first && host.dll.name() == first;
        Say(host, "name %s", first);
        Say(host, "name pointer %s", stable ? "stable" : "changes");
        Say(host, "type %d", host.dll.type());
        Say(host, "version %d", host.dll.version());
    } else if (strcmp(word, "create") == 0) {
        host.objects[number] = host.dll.create();
        Say(host, host.objects[number] != nullptr ? "created %ld" : "create failed %ld", number);
    } else if (strcmp(word, "destroy") == 0) {
        host.dll.destroy(ObjectAt(host, number));
        host.objects[number] = nullptr;
        Say(host, "destroyed %ld", number);
    } else if (strcmp(word, "destroy-null") == 0) {
        host.dll.destroy(nullptr);
        Say(host, "destroyed null");
    } else if (strcmp(word, "slot") == 0) {
        char* slotText = nullptr;
        long slot = strtol(argumentText, &slotText, 10);
        if (slot < 0 || slot >= kSlotCount) {
            printf("error bad slot %ld\n", slot);
            exit(2);
        }
        CallSlot(host, number, static_cast<int>(slot), slotText + strspn(slotText, " "));
    } else if (strcmp(word, "slots") == 0) {
        for (int slot = 1; slot < kSlotCount; ++slot) {
            CallSlot(host, number, slot, "0");
        }
    } else if (strcmp(word, "scoring") == 0) {
        CallScoring(host, number, argumentText);
    } else if (strcmp(word, "repeat") == 0) {
        Repeat(host, rest);
    } else if (strcmp(word, "chdir") == 0) {
        Say(host, ChangeDirectory(rest) ? "chdir %s" : "chdir failed %s", rest);
    } else if (strcmp(word, "echo") == 0) {
        Say(host, "%s", rest);
    } else if (strcmp(word, "hold") == 0 || strcmp(word, "hold-shared") == 0) {
        // A share mode of 0 is what a reader that locks the file does: CopyFileA then cannot replace it.
        // Reading and writing shared, as fopen and most readers open a file: the file can be read,
        // written and given a second name, but neither renamed nor removed by any of its names.
        DWORD sharing = strcmp(word, "hold") == 0 ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
        bool held = host.held == INVALID_HANDLE_VALUE;
        if (held) {
            host.held = CreateFileA(rest, GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
            held = host.held != INVALID_HANDLE_VALUE;
        }
        Say(host, held ? "held %s" : "hold failed %s", rest);
    } else if (strcmp(word, "delete-tree") == 0) {
        Say(host, DeleteTree(rest) ? "deleted %s" : "delete failed %s", rest);
    } else if (strcmp(word, "make-file") == 0) {
        FILE* made = fopen(rest, "wb");
        if (made != nullptr) {
            fclose(made);
        }
        Say(host, made != nullptr ? "made %s" : "make failed %s", rest);
    } else if (strcmp(word, "wait-for") == 0) {
        Say(host, WaitFor(rest) ? "waited %s" : "wait failed %s", rest);
    } else if (strcmp(word, "fill") == 0) {
        Say(host, Fill(rest) ? "filled %s" : "fill failed %s", rest);
    } else if (strcmp(word, "release") == 0) {
        bool released = host.held != INVALID_HANDLE_VALUE;
        if (released) {
            CloseHandle(host.held);
            host.held = INVALID_HANDLE_VALUE;
        }
        Say(host, released ? "released" : "release failed");
    } else if (strcmp(word, "copy") == 0) {
        char* to = rest + strcspn(rest, " ");
        if (*to != '\0') {
            *to++ = '\0';
        }
        Say(host, CopyBytes(rest, to) ? "copied %s %s" : "copy failed %s %s", rest, to);
    } else {
        printf("error unknown command %s\n", word);
        exit(2);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        printf("usage: test_host SCRIPT\n");
        return 2;
    }
    FILE* script = fopen(argv[1], "r");
    if (script == nullptr) {
        printf("error cannot open script %s\n", argv[1]);
        return 2;
    }
    Host host;
    char line[1024];
    while (fgets(line, sizeof line, script) != nullptr) {
        Run(host, line);
    }
    fclose(script);
    return 0;
}
