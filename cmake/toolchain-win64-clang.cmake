# Cross build of the Windows DLL on Linux: clang with the Microsoft C++ ABI, lld-link, and Wine's
# Microsoft-style C runtime headers and import libraries (Debian packages wine64 and libwine-dev).
# Links against ucrtbase.dll and kernel32.dll only: no C++ runtime, no Visual C++ redistributable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
# lld-link 16 or later: earlier versions give the export table an empty ordinal 0 in front of ours.
find_program(ZOLVARIN_LLD_LINK NAMES lld-link PATHS /usr/lib/llvm-19/bin /usr/lib/llvm-18/bin /usr/lib/llvm-17/bin
             /usr/lib/llvm-16/bin NO_DEFAULT_PATH REQUIRED)
set(CMAKE_LINKER "${ZOLVARIN_LLD_LINK}")
get_filename_component(_zv_lld_dir "${ZOLVARIN_LLD_LINK}" DIRECTORY)
# The version resource: Debian's llvm package installs llvm-rc-<major> and, for its default, llvm-rc.
find_program(CMAKE_RC_COMPILER NAMES llvm-rc-19 llvm-rc-18 llvm-rc-17 llvm-rc-16 llvm-rc-15 llvm-rc-14 llvm-rc
             PATHS /usr/lib/llvm-19/bin /usr/lib/llvm-18/bin /usr/lib/llvm-17/bin /usr/lib/llvm-16/bin REQUIRED)
# The script is filled in by CMake and includes nothing, so it needs no C preprocessor.
set(CMAKE_RC_FLAGS_INIT "/no-preprocess")

set(ZOLVARIN_WINE_INCLUDE "/usr/include/wine/wine" CACHE PATH "Wine's headers (msvcrt and windows folders)")
set(ZOLVARIN_WINE_LIBS "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows" CACHE PATH "Wine's Windows import libraries")
set(ZOLVARIN_BARE_CRT ON CACHE BOOL "Link against the C runtime alone and provide the C++ runtime's few symbols")

# _UCRT selects ucrtbase.dll's stdio entry points; the define works around clang's builtin of the same name.
set(_zv_compile "-nostdinc -isystem ${ZOLVARIN_WINE_INCLUDE}/msvcrt -isystem ${ZOLVARIN_WINE_INCLUDE}/windows \
-D_UCRT -D_InterlockedCompareExchange128=__wine_icx128 -fms-extensions")
set(CMAKE_C_FLAGS_INIT "${_zv_compile}")
set(CMAKE_CXX_FLAGS_INIT "${_zv_compile} -fno-rtti -fexceptions -fcxx-exceptions")

# ucrtbase before kernel32 and nothing from vcruntime140: the exception handler helpers then come
# from ucrtbase.dll, which every Windows 10 machine has.
set(_zv_libs "${ZOLVARIN_WINE_LIBS}/libucrtbase.a ${ZOLVARIN_WINE_LIBS}/libkernel32.a")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-B${_zv_lld_dir} -fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/entry:DllMain ${_zv_libs}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B${_zv_lld_dir} -fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/entry:mainCRTStartup \
${ZOLVARIN_WINE_LIBS}/libwinecrt0.a ${_zv_libs}")

# CMake's Windows defaults would add user32.lib and friends.
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Windows-side tests run under Wine, each build folder with a Wine prefix of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run_under_wine.sh")
