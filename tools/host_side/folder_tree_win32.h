// Removing a folder with everything it holds, for the Windows-side programs that make and clear
// working folders of their own (the test host, the benchmarks).
#pragma once

// True when path (a file, or a folder with everything below it) is gone. A link or junction inside
// goes by itself, never what it points to.
bool DeleteTree(const char* path);
