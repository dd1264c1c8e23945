// Publishing failures are logged once per streak of failures, not once per update: the first failure
// of each kind, then nothing until the file has been published without a failure for a while, then
// one line that says so and how many publications failed. A lasting fault (a full disk, a reader
// holding a file) and a recurring one (a reader that polls in a tight loop and now and then holds the
// file as it is replaced) both keep the log to a few lines.
#pragma once

#include <stdint.h>

#include "publish/failure_streak.h"

enum class OutputFile : uint32_t { kScoring = 0, kStream = 1, kFiltered = 2 };

// How long a file may go unpublished while updates arrive before the log says it is stale.
constexpr unsigned long long kStaleMilliseconds = 5000;

enum class Failure : uint32_t {
    kNone = 0,
    kTemporaryNotOpened = 1u << 0, // the temporary file beside a document did not open
    kNotWritten = 1u << 1,         // a write, the flush or the close failed (a full disk)
    kNotReplaced = 1u << 2,        // the document could not be put in place (a reader holds it)
    kNotOpened = 1u << 3,          // a stream file did not open for appending
    kKeepBufferFull = 1u << 4,     // stream text kept for a held file no longer fits and is dropped
    kTemporaryRefused = 1u << 5,   // a link or a file with a second name lies at the temporary's name
    kRefused = 1u << 6,            // a link or a file with a second name lies at a stream file's name
};

// Each note names the file's path in the run state, which the streak's lines show (as it reads then).

// One failed publication of file; logs the failure if it is the first of its kind in this streak, and
// once, when every attempt has failed for kStaleMilliseconds, that the file is stale.
void NoteFailure(OutputFile file, const char* path, Failure failure);

// count bytes of a stream file's text dropped from its full keep buffer: logged once a streak, and
// the streak's last line reports how many were dropped.
void NoteDroppedText(OutputFile file, const char* path, uint64_t count);

// A successful publication of file; ends a streak of failures with one line once the last failure is
// kQuietMilliseconds ago.
void NoteSuccess(OutputFile file, const char* path);

// Ends every output file's streak of failures still open with its line, whether publishing works
// again or still fails, so that no streak goes unsummed when a session ends or the server shuts
// down.
void EndFailureStreaks();

// Forgets every streak of failures, as a fresh load of the module has none.
void ResetFailureStreaks();
