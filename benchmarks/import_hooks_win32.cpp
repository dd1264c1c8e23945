// Import table entries rewritten in place (with the page made writable for the moment), so the
// modules call a counting function that forwards to the original one.
#include "benchmarks/import_hooks_win32.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

namespace {

// Calls are counted while this flag is set; with it clear, the replaced entries still run and
// forward but add nothing. InstallHeapHooks fills the original... pointers and then points import
// entries at the Counted... functions, StartHeapCount and StopHeapCount bracket the stretch to
// measure, and RemoveHeapHooks puts the old entries back from the patched list. All of this state
// is shared by the whole process, so it serves one installation at a time.
bool counting = false;
HeapCallCounts counts = {};

typedef void* (*MallocFunction)(size_t);
typedef void* (*CallocFunction)(size_t, size_t);
typedef void* (*ReallocFunction)(void*, size_t);
typedef LPVOID(WINAPI* HeapAllocFunction)(HANDLE, DWORD, SIZE_T);
typedef LPVOID(WINAPI* HeapReAllocFunction)(HANDLE, DWORD, LPVOID, SIZE_T);
typedef BOOL(WINAPI* FileInfoFunction)(HANDLE, LPBY_HANDLE_FILE_INFORMATION);
typedef BOOL(WINAPI* FileInfoExFunction)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
typedef DWORD(WINAPI* FinalPathFunction)(HANDLE, LPWSTR, DWORD, DWORD);
typedef BOOL(WINAPI* SeekFunction)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD);

// Where the counted calls go on to. InstallHeapHooks looks these up by name, so they do not depend
// on what a rewritten entry held before.
MallocFunction originalMalloc = nullptr;
CallocFunction originalCalloc = nullptr;
ReallocFunction originalRealloc = nullptr;
HeapAllocFunction originalHeapAlloc = nullptr;
HeapReAllocFunction originalHeapReAlloc = nullptr;
FileInfoFunction originalFileInfo = nullptr;
FileInfoExFunction originalFileInfoEx = nullptr;
FinalPathFunction originalFinalPath = nullptr;
SeekFunction originalSeek = nullptr;

// The call is added before it is forwarded, so a malloc that returns null counts as well. The
// signature and calling convention must stay those of the function replaced, since callers reach
// it through an unchecked pointer.
void* CountedMalloc(size_t size) {
    counts.pluginAllocations += counting ? 1 : 0;
    return originalMalloc(size);
}
void* CountedCalloc(size_t count, size_t size) {
    counts.pluginAllocations += counting ? 1 : 0;
    return originalCalloc(count, size);
}
// One call is one count, whether the runtime grows the block in place or moves it.
void* CountedRealloc(void* block, size_t size) {
    counts.pluginAllocations += counting ? 1 : 0;
    return originalRealloc(block, size);
}
// A plugin malloc that the runtime passes on to HeapAlloc is counted here too. The scoring
// benchmark therefore subtracts: 7 heap calls with 5 plugin allocations leave 2 as the runtime's
// own.
LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
    counts.heapAllocations += counting ? 1 : 0;
    return originalHeapAlloc(heap, flags, size);
}
LPVOID WINAPI CountedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
    counts.heapAllocations += counting ? 1 : 0;
    return originalHeapReAlloc(heap, flags, block, size);
}

// The three file query replacements share one counter, so fileQueries gives their sum and not
// which one was called.
BOOL WINAPI CountedFileInfo(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
    counts.fileQueries += counting ? 1 : 0;
    return originalFileInfo(file, info);
}
BOOL WINAPI CountedFileInfoEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info, DWORD size) {
    counts.fileQueries += counting ? 1 : 0;
    return originalFileInfoEx(file, kind, info, size);
}
DWORD WINAPI CountedFinalPath(HANDLE file, LPWSTR path, DWORD capacity, DWORD flags) {
    counts.fileQueries += counting ? 1 : 0;
    return originalFinalPath(file, path, capacity, flags);
}
BOOL WINAPI CountedSeek(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER position, DWORD method) {
    counts.seeks += counting ? 1 : 0;
    return originalSeek(file, distance, position, method);
}

// One import to replace, matched by module and function name together.
struct Hook {
    const char* module; // the imported module, as the import table names it
    const char* name;
    void* replacement;
};

// What undoing one rewrite needs: the address of the entry inside the module's import table and
// the value it held.
struct Patched {
    void** slot;
    void* previous;
};
// Room for the nine hooks InstallHeapHooks names, with seven places over for a function that is
// imported through more than one entry.
constexpr int kPatchCapacity = 16;
Patched patched[kPatchCapacity];
int patchCount = 0;

bool Write(void** slot, void* value) {
    DWORD protection = 0;
    // Import tables may lie in read-only pages, where a plain store would fault. When the
    // protection cannot be changed, the entry is left as it was.
    if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection) == 0) {
        return false;
    }
    *slot = value;
    // Puts the page's former protection back. VirtualProtect fails without a place for the old
    // value, so the same variable takes it.
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
}

// Rewrites every import of module that a hook names; returns how many entries changed, -1 on failure.
int PatchImports(HMODULE module, const Hook* hooks, int hookCount) {
    // A module handle is the address the image is loaded at, and the offsets in its headers count
    // from there.
    char* base = reinterpret_cast<char*>(module);
    IMAGE_DOS_HEADER* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    IMAGE_NT_HEADERS* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    IMAGE_DATA_DIRECTORY directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module without an import table counts as zero changes, not as a failure; the caller
    // decides whether zero will do.
    if (directory.VirtualAddress == 0) {
        return 0;
    }
    int changed = 0;
    for (IMAGE_IMPORT_DESCRIPTOR* entry =
             reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry) {
        const char* imported = base + entry->Name;
        // The loader overwrites FirstThunk with function addresses, so the names are read from
        // OriginalFirstThunk where the module has one.
        IMAGE_THUNK_DATA* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk));
        IMAGE_THUNK_DATA* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        // Both arrays have one element per import, so they advance together: the name found at
        // index 5 belongs to the address at index 5. A zero element ends the list.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries a number in place of a name, so there is nothing to
            // compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const char* name = reinterpret_cast<const char*>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            for (int h = 0; h < hookCount; ++h) {
                // DLL names are compared without regard to case, as KERNEL32.dll and kernel32.dll
                // are the same module; exported function names are case-sensitive.
                if (_stricmp(imported, hooks[h].module) != 0 || strcmp(name, hooks[h].name) != 0) {
                    continue;
                }
                void** slot = reinterpret_cast<void**>(&slots->u1.Function);
                void* previous = *slot;
                // The capacity is tested before the write, so no entry is changed without a record
                // to undo it. Entries changed before a failure stay in the list for
                // RemoveHeapHooks.
                if (patchCount == kPatchCapacity || !Write(slot, hooks[h].replacement)) {
                    return -1;
                }
                patched[patchCount++] = Patched{slot, previous};
                ++changed;
            }
        }
    }
    return changed;
}

} // namespace

// The plugin must already be loaded, and must stay loaded until RemoveHeapHooks has run.
// GetModuleHandleA finds a module without loading it, hence the failure when the runtime is
// absent.
bool InstallHeapHooks(void* pluginModule, char* message, int capacity) {
    HMODULE runtime = GetModuleHandleA("ucrtbase.dll");
    if (runtime == nullptr) {
        snprintf(message, static_cast<size_t>(capacity), "ucrtbase.dll is not loaded");
        return false;
    }
    // The originals must be in place before any entry is rewritten: the process may allocate right
    // after that, and a counting function would then call through a null pointer.
    originalMalloc = reinterpret_cast<MallocFunction>(GetProcAddress(runtime, "malloc"));
    originalCalloc = reinterpret_cast<CallocFunction>(GetProcAddress(runtime, "calloc"));
    originalRealloc = reinterpret_cast<ReallocFunction>(GetProcAddress(runtime, "realloc"));
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    originalHeapAlloc = reinterpret_cast<HeapAllocFunction>(GetProcAddress(kernel, "HeapAlloc"));
    originalHeapReAlloc = reinterpret_cast<HeapReAllocFunction>(GetProcAddress(kernel, "HeapReAlloc"));
    originalFileInfo =
        reinterpret_cast<FileInfoFunction>(GetProcAddress(kernel, "GetFileInformationByHandle"));
    originalFileInfoEx =
        reinterpret_cast<FileInfoExFunction>(GetProcAddress(kernel, "GetFileInformationByHandleEx"));
    originalFinalPath =
        reinterpret_cast<FinalPathFunction>(GetProcAddress(kernel, "GetFinalPathNameByHandleW"));
    originalSeek = reinterpret_cast<SeekFunction>(GetProcAddress(kernel, "SetFilePointerEx"));
    // The file queries the DLL does not import are simply not found.
    const Hook pluginHooks[] = {
        {"ucrtbase.dll", "malloc", reinterpret_cast<void*>(CountedMalloc)},
        {"ucrtbase.dll", "calloc", reinterpret_cast<void*>(CountedCalloc)},
        {"ucrtbase.dll", "realloc", reinterpret_cast<void*>(CountedRealloc)},
        {"kernel32.dll", "GetFileInformationByHandle", reinterpret_cast<void*>(CountedFileInfo)},
        {"kernel32.dll", "GetFileInformationByHandleEx", reinterpret_cast<void*>(CountedFileInfoEx)},
        {"kernel32.dll", "GetFinalPathNameByHandleW", reinterpret_cast<void*>(CountedFinalPath)},
        {"kernel32.dll", "SetFilePointerEx", reinterpret_cast<void*>(CountedSeek)},
    };
    const Hook runtimeHooks[] = {
        {"kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(CountedHeapAlloc)},
        {"kernel32.dll", "HeapReAlloc", reinterpret_cast<void*>(CountedHeapReAlloc)},
    };
    // The counts passed here must follow the lengths of the two hook arrays.
    int ours = PatchImports(static_cast<HMODULE>(pluginModule), pluginHooks, 7);
    int runtimes = PatchImports(runtime, runtimeHooks, 2);
    // The plugin may import none of the named functions, but the runtime must yield at least one
    // entry, or heapAllocations would stay zero and look like a result. So (3, 0) fails and (0, 1)
    // passes.
    if (ours < 0 || runtimes <= 0) {
        snprintf(message, static_cast<size_t>(capacity), "cannot rewrite the import tables (%d, %d)", ours,
                 runtimes);
        // Takes back whatever was rewritten before the failure, in either module.
        RemoveHeapHooks();
        return false;
    }
    return true;
}

// Undoes the rewrites last first and leaves the list empty, so a second call does nothing and a
// later load can be hooked anew. It writes into the plugin's import table and so has to come
// before the DLL is unloaded.
void RemoveHeapHooks() {
    while (patchCount > 0) {
        --patchCount;
        Write(patched[patchCount].slot, patched[patchCount].previous);
    }
}

void StartHeapCount() {
    // Cleared before counting starts, so each stretch begins from zero.
    counts = HeapCallCounts{};
    counting = true;
}

HeapCallCounts StopHeapCount() {
    // Counting ends before the copy is taken; the totals remain until the next StartHeapCount.
    counting = false;
    return counts;
}
