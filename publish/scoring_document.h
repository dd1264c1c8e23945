// The live scoring document "CurrentScoring.xml": the full snapshot of one scoring update.
#pragma once

#include "host/host_records.h"

// Writes the document to the temporary file, line by line into the file's static buffer, then puts
// it in place of the data file. Failures are logged (once per streak of them) and contained here.
void WriteScoringDocument(const HostScoringRecord& record);
