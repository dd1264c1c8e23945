// Appends lines to the event log. A line that cannot be written is lost without a trace: the log
// is the only diagnostic channel, so there is nowhere else to report it. The log is appended to only
// while it is the folder's own plain file, never through a link. The plugin's folders are made again
// here (output_folders.h tells what became of them), for the log's own open and for every other file.
#include "environment/event_log.h"

#include <string.h>

#include "environment/output_folders.h"
#include "environment/platform.h"
#include "environment/publishing_role.h"
#include "environment/run_state.h"
#include "environment/timestamp.h"

// The log's own fields of the run state.
class EventLogWriter {
public:
    static char (&Timestamp())[kTimeTextCapacity] { return LogFields::logTimestamp(); }
    static char (&Message())[kMessageCapacity] { return LogFields::logMessage(); }
};

namespace {

// The timestamp, ": ", the message with each "\n" as the platform's line end, and the line end.
constexpr size_t kLineCapacity = kTimeTextCapacity + 2 + 2 * kMessageCapacity + 2;

size_t ComposeLine(const char* message, char (&line)[kLineCapacity]) {
    const char* lineEnd = Platform().lineEnd;
    size_t lineEndLength = strlen(lineEnd) <= 2 ? strlen(lineEnd) : 2;
    size_t length = strlen(run.logTimestamp);
    memcpy(line, run.logTimestamp, length);
    line[length++] = ':';
    line[length++] = ' ';
    for (const char* c = message; *c != '\0'; ++c) {
        if (*c == '\n') {
            memcpy(line + length, lineEnd, lineEndLength);
            length += lineEndLength;
        } else {
            line[length++] = *c;
        }
    }
    memcpy(line + length, lineEnd, lineEndLength);
    return length + lineEndLength;
}

// The log lies in the plugin's folder: one that has gone is made again first, which logs a line of
// its own before this one. A link at the log's name is no missing folder: it is left alone.
bool OpenLog(PlatformFile* file) {
    unsigned long long size = 0;
    FileOutcome opened = Platform().openForAppending(run.logPath, 1, file, &size);
    if (opened == FileOutcome::kDone || opened == FileOutcome::kRefused) {
        return opened == FileOutcome::kDone;
    }
    return RemakeOutputFolders() &&
           Platform().openForAppending(run.logPath, 1, file, &size) == FileOutcome::kDone;
}

void LogFolderOutcome(FolderOutcome outcome, const char* folder) {
    switch (outcome) {
    case FolderOutcome::kMadeAgain:
        Log("The folder '%s' had gone and is made again.", folder);
        return;
    case FolderOutcome::kNotAFolder:
        Log("'%s' is not a folder; it is left alone, and nothing is published there while it is not one.",
            folder);
        return;
    case FolderOutcome::kNotMade:
        Log("The folder '%s' has gone and cannot be made again.", folder);
        return;
    case FolderOutcome::kNothingToTell:
        return;
    }
}

} // namespace

// Its own lines may come back here, when the log does not open: each folder's fault is told once,
// and a folder made again opens the log, so that ends at once.
bool RemakeOutputFolders() {
    bool made = false;
    try {
        for (int index = 0; index < kOutputFolderCount; ++index) {
            const char* folder = "";
            FolderOutcome outcome = RemakeOutputFolder(index, &folder);
            LogFolderOutcome(outcome, folder);
            made = outcome == FolderOutcome::kMadeAgain || made;
        }
    } catch (...) {
        // Dropped: the open that failed is reported by its caller.
    }
    return made;
}

// The line takes its own copy of the message first: a line logged while this one opens the log (a
// folder made again) composes into logMessage too.
void WriteLogLine() {
    try {
        char message[kMessageCapacity];
        FormatText(message, "%s", run.logMessage);
        if (StandsAside()) {
            FormatText(EventLogWriter::Message(), "%s", "0");
            return; // another copy publishes here and logs
        }
        PlatformFile file = kNoFile;
        if (OpenLog(&file)) {
            // The time is taken once the file is open, so each line carries its own moment.
            FormatTimestamp(EventLogWriter::Timestamp());
            static char line[kLineCapacity];
            size_t length = ComposeLine(message, line);
            Platform().writeFile(file, line, length);
            Platform().closeFile(file);
        }
        FormatText(EventLogWriter::Message(), "%s", "0");
    } catch (...) {
        // Dropped: the next caller composes a complete message of its own.
    }
}

void Log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatTextIntoV(EventLogWriter::Message(), sizeof run.logMessage, format, arguments);
    va_end(arguments);
    WriteLogLine();
}
