// The short documents written at lifecycle events: the status forms of "CurrentScoring.xml" and
// "CurrentStream.xml", and the open headers that start both stream files of a session.
// Both writers write only while run.outputReady is 1. They report false only after a caught
// failure; callers then call them once more. Each document replaces its file in one step; a stream
// file that could not be replaced still owes its new form, which is put in place before the next
// stream text is appended to it.
#pragma once

#include <stdint.h>

#include "publish/document_file.h"
#include "publish/failure_runs.h"

// Server state codes of the "ServerState" element.
constexpr int32_t kServerShutDown = 0;
constexpr int32_t kServerStarted = 1;
constexpr int32_t kServerSessionRunning = 2;
constexpr int32_t kServerSessionEnded = 3;

bool WriteStatusDocuments(int32_t serverState);
bool WriteStreamHeaders();

// Calls a document writer, and once more when it reports false; the second answer is not looked at.
template <typename Write>
void WriteWithOneRetry(Write write) {
    if (!write()) {
        write();
    }
}

// Opens a stream file (OutputFile::kStream or kFiltered) for appending into out: puts an owed form
// in place first, and starts a file that has gone missing again with its header. The file's size at
// opening (out.SizeAtOpen()) is what an append that fails returns it to. False while the file still
// owes its form or did not open, which is noted.
bool OpenStreamForAppending(OutputFile file, DocumentFile& out);
