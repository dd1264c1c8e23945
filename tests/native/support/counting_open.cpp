// Counting and failing file opens for tests of who writes what, and how often.
#include "tests/native/support/counting_open.h"

#include <string.h>

#include "tests/native/support/fault_injection.h"

std::map<std::string, int> openedForWriting;
std::string failingFile;
int failuresLeft = 0;

FILE* CountingOpen(const char* path, const char* mode) {
    std::string name = path;
    name = name.substr(name.find_last_of("\\/") + 1);
    if (strcmp(mode, "w") == 0) {
        ++openedForWriting[name];
        if (name == failingFile && failuresLeft > 0) {
            --failuresLeft;
            throw InjectedFault();
        }
    }
    return BackendServices().openFile(path, mode);
}

void ResetCountingOpen() {
    openedForWriting.clear();
    failingFile.clear();
    failuresLeft = 0;
}
