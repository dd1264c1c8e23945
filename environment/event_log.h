// The event log "Zolvarin.log": one timestamped line per event, appended, never truncated.
// Callers compose the message into run.logMessage and call WriteLogLine; Log does both.
// Host thread only: logMessage is shared by every operation without a lock.
// Every message is a fixed text, written where it is logged, that readers of the log match as it
// stands, misspellings included ("Server is shuting down ..."): never reword one. docs/format.md's
// "The log's lines" lists them all; a new one gets its row there.
#pragma once

#include "environment/text_format.h"

// Appends run.logMessage as one line "timestamp: message" to the file at run.logPath.
void WriteLogLine();

// Composes the message into run.logMessage with a fixed format, then writes it.
void Log(const char* format, ...) ZV_PRINTF_LIKE(1, 2);

// After a file in the plugin's folders did not open, the log's own included: makes "Zolvarin", and in
// the per-profile layout the profile's folder, again where they have gone (someone cleaned up while
// the server ran), logging each (output_folders.h). True when it made one, so the open is worth
// another try. Something other than a folder in a folder's place is left alone and logged once.
bool RemakeOutputFolders();
