// Calls counted under Wine or Windows by rewriting import tables: the plugin DLL's own imports of the C
// runtime's allocator (what our code asks for), of the system's file queries and seeks, and the C runtime's
// import of HeapAlloc (every block the runtime takes, for itself or for a caller). Calls made inside
// one module are not seen.
#pragma once

struct HeapCallCounts {
    long pluginAllocations; // malloc, calloc, realloc called by the plugin DLL
    long heapAllocations;   // HeapAlloc and HeapReAlloc called by ucrtbase.dll
    long fileQueries;       // GetFileInformationByHandle(Ex), GetFinalPathNameByHandleW by the plugin DLL
    long seeks;             // SetFilePointerEx by the plugin DLL
};

// Installs the counting entries; false with message set when an import table could not be changed.
bool InstallHeapHooks(void* pluginModule, char* message, int capacity);
void RemoveHeapHooks();

void StartHeapCount();
HeapCallCounts StopHeapCount();
