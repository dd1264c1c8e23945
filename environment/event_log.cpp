// Appends lines to the event log. A line that cannot be written is lost without a trace: the log
// is the only diagnostic channel, so there is nowhere else to report it.
#include "environment/event_log.h"

#include "environment/output_locations.h"
#include "environment/platform.h"
#include "environment/run_state.h"
#include "environment/timestamp.h"

namespace {

// The log lies in the plugin's folder: one that has gone is made again first, which logs a line of
// its own before this one.
FILE* OpenLog() {
    FILE* file = Platform().openFile(run.logPath, "a");
    if (file != nullptr) {
        return file;
    }
    char pending[kMessageCapacity];
    FormatText(pending, "%s", run.logMessage);
    if (!RemakeOutputFolders()) {
        return nullptr;
    }
    FormatText(run.logMessage, "%s", pending);
    return Platform().openFile(run.logPath, "a");
}

} // namespace

void WriteLogLine() {
    try {
        FILE* file = OpenLog();
        if (file != nullptr) {
            // The time is taken once the file is open, so each line carries its own moment.
            FormatTimestamp(run.logTimestamp);
            fprintf(file, "%s: %s\n", run.logTimestamp, run.logMessage);
            fflush(file);
            fclose(file);
        }
        FormatText(run.logMessage, "%s", "0");
    } catch (...) {
        // Dropped: the next caller composes a complete message of its own.
    }
}

void Log(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatTextIntoV(run.logMessage, sizeof run.logMessage, format, arguments);
    va_end(arguments);
    WriteLogLine();
}
