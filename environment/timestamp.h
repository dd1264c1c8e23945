// The timestamp text shared by the log and the documents: local time as "YYYY-MM-DD-hh-mm-ss".
#pragma once

#include "environment/run_state.h"

// Writes the current local time into destination; on a failure the destination keeps what it held.
void FormatTimestamp(char (&destination)[kTimeTextCapacity]);
