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
# Found by name, the versioned names first (Debian's plain lld-link is often an older one).
set(_zv_lld_names)
foreach(_zv_version RANGE 30 16 -1)
  list(APPEND _zv_lld_names lld-link-${_zv_version})
endforeach()

# The major version lld-link reports of itself, or nothing when it is not there to ask.
function(_zv_lld_major linker result)
  set(_zv_text "")
  if(EXISTS "${linker}")
    execute_process(COMMAND "${linker}" --version OUTPUT_VARIABLE _zv_text ERROR_QUIET)
  endif()
  string(STRIP "${_zv_text}" _zv_text)
  string(REGEX MATCH "LLD ([0-9]+)" _zv_match "${_zv_text}")
  set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(${result}_TEXT "${_zv_text}" PARENT_SCOPE)
endfunction()

# A cache from an earlier configure may name a linker that was too old then (that configure stopped
# here) or has since gone: look again, so that installing a newer lld is all a user has to do.
if(ZOLVARIN_LLD_LINK)
  _zv_lld_major("${ZOLVARIN_LLD_LINK}" _zv_cached)
  if(NOT _zv_cached OR _zv_cached LESS 16)
    if(_zv_cached)
      set(_zv_why "is LLD ${_zv_cached}, older than 16")
    else()
      set(_zv_why "is gone")
    endif()
    message(NOTICE "win64 toolchain: the linker an earlier configure found, ${ZOLVARIN_LLD_LINK}, ${_zv_why}; "
                   "looking for lld-link again")
    unset(ZOLVARIN_LLD_LINK CACHE)
  endif()
endif()
find_program(ZOLVARIN_LLD_LINK NAMES ${_zv_lld_names} lld-link REQUIRED)
_zv_lld_major("${ZOLVARIN_LLD_LINK}" _zv_lld)
if(NOT _zv_lld OR _zv_lld LESS 16)
  message(FATAL_ERROR "${ZOLVARIN_LLD_LINK} is '${_zv_lld_TEXT}': the DLL needs lld-link 16 or later, "
                      "whose export table starts at ordinal 1 (bash scripts/setup.sh installs one; "
                      "the next configure finds it without anything to delete)")
endif()
# clang runs the linker it finds beside itself under this name.
set(_zv_lld_dir "${CMAKE_BINARY_DIR}/lld-link")
file(MAKE_DIRECTORY "${_zv_lld_dir}")
file(CREATE_LINK "${ZOLVARIN_LLD_LINK}" "${_zv_lld_dir}/lld-link" SYMBOLIC)
set(CMAKE_LINKER "${ZOLVARIN_LLD_LINK}")
# The version resource: found by name like the linker, the versioned names first.
set(_zv_rc_names)
foreach(_zv_version RANGE 30 14 -1)
  list(APPEND _zv_rc_names llvm-rc-${_zv_version})
endforeach()
find_program(CMAKE_RC_COMPILER NAMES ${_zv_rc_names} llvm-rc REQUIRED)

set(ZOLVARIN_WINE_INCLUDE "/usr/include/wine/wine" CACHE PATH "Wine's headers (msvcrt and windows folders)")
set(ZOLVARIN_WINE_LIBS "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows" CACHE PATH "Wine's Windows import libraries")
set(ZOLVARIN_BARE_CRT ON CACHE BOOL "Link against the C runtime alone and provide the C++ runtime's few symbols")

# _UCRT selects ucrtbase.dll's stdio entry points; the define works around clang's builtin of the same name.
# -nostdinc goes to the compile lines only (see ZOLVARIN_COMPILE_ONLY_OPTIONS): on a link line it warns.
# WINE_UNICODE_NATIVE makes WCHAR wchar_t (16 bits on this target), as it is with Microsoft's headers.
# It goes there too: the *_FLAGS_INIT below only seed a new cache, while this list is read at every
# configure, so a build folder made before a flag was added gets it as well.
set(_zv_compile "-isystem ${ZOLVARIN_WINE_INCLUDE}/msvcrt -isystem ${ZOLVARIN_WINE_INCLUDE}/windows \
-D_UCRT -D_InterlockedCompareExchange128=__wine_icx128 -fms-extensions")
set(ZOLVARIN_COMPILE_ONLY_OPTIONS -nostdinc -DWINE_UNICODE_NATIVE)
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

# Windows-side tests run under Wine, each checkout with a Wine prefix of its own (build/wine-prefix).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run_under_wine.sh")
