// An openFile service for ScopedPlatform that counts the files opened for writing, by file name,
// and makes the opening of one of them throw a given number of times.
#pragma once

#include <stdio.h>

#include <map>
#include <string>

extern std::map<std::string, int> openedForWriting;
extern std::string failingFile; // a file name without folders
extern int failuresLeft;

FILE* CountingOpen(const char* path, const char* mode);

// Forgets the counts and the failure to inject.
void ResetCountingOpen();
