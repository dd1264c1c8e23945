// The short documents written at lifecycle events: the status forms of "CurrentScoring.xml" and
// "CurrentStream.xml", and the open headers that start both stream files of a session.
// Both writers write only while run.outputReady is 1. They report false only after a caught
// failure; callers then call them once more. Each document replaces its file in one step; a stream
// file that could not be replaced still owes its new form (stream_files.h), which is put in place
// before the next stream text is appended to it.
#pragma once

#include <stdint.h>

#include "publish/document_layout.h" // the server state codes

bool WriteStatusDocuments(int32_t serverState);
bool WriteStreamHeaders();

// Calls a document writer, and once more when it reports false; the second answer is not looked at.
template <typename Write>
void WriteWithOneRetry(Write write) {
    if (!write()) {
        write();
    }
}
