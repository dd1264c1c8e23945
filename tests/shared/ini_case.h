// One row of the INI reading cases shared by the native test of the POSIX reader and by the Windows
// probe that puts the same rows to the real GetPrivateProfileIntA under Wine.
#pragma once

struct IniCase {
    const char* name;
    const char* content; // the file's bytes; null: no file at all
    const char* section;
    const char* key;
    int defaultValue;
    int expected;    // GetPrivateProfileIntA's answer under Wine
    int contentSize; // bytes to write, for content holding NULs (UTF-16); 0: up to the terminating zero
};
