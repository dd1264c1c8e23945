// The few symbols a C++ DLL needs from a C++ runtime, for builds that link against the C runtime
// alone (ucrtbase.dll): no Visual C++ redistributable is guaranteed on a host machine.
#include <stddef.h>
#include <stdlib.h>

extern "C" int _fltused = 0;

void* operator new(size_t size) {
    return malloc(size);
}
void operator delete(void* memory) noexcept {
    free(memory);
}
void operator delete(void* memory, size_t) noexcept {
    free(memory);
}

// The type_info virtual table that exception handling refers to; RTTI is off, so it is never used.
extern "C" const void* const typeInfoVtable[2] __asm__("??_7type_info@@6B@") = {nullptr, nullptr};
