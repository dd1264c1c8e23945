// The event log "Zolvarin.log": one timestamped line per event, appended, never truncated.
// Callers compose the message into run.logMessage and call WriteLogLine; Log does both.
// Host thread only: logMessage is shared by every operation without a lock.
// Every message is a fixed text, written where it is logged, that readers of the log match as it
// stands, misspellings included ("Server is shuting down ..."): never reword one.
#pragma once

#include "environment/text_format.h"

// Appends run.logMessage as one line "timestamp: message" to the file at run.logPath.
void WriteLogLine();

// Composes the message into run.logMessage with a fixed format, then writes it.
void Log(const char* format, ...) ZV_PRINTF_LIKE(1, 2);
