// The live scoring document "CurrentScoring.xml": the full snapshot of one scoring update.
#pragma once

#include "host/host_records.h"
#include "publish/record_checks.h"

// Writes the document to the temporary file, line by line into the file's static buffer, then puts
// it in place of the data file. The vehicles read are those the checks found readable, and a fault
// of theirs is noted here. Failures are logged (once per streak of them) and contained here.
void WriteScoringDocument(const HostScoringRecord& record, const CheckedRecord& checked);
