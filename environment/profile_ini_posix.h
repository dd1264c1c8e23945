// Integer settings from an INI file for the POSIX backend, where GetPrivateProfileIntA does not exist.
// The answers follow what that service gives under Wine, quirks included, so that the core behaves
// the same whichever backend runs it.
#pragma once

// GetPrivateProfileIntA(section, key, defaultValue, filePath), its UINT answer taken as a signed int.
// filePath is a native path. Null arguments give defaultValue.
int ReadProfileIntPosix(const char* section, const char* key, int defaultValue, const char* filePath);
