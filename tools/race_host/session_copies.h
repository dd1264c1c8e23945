// What the host keeps of each session in RaceHost\<Session>\ of the working folder: copies of the
// plugin's files taken after the last update (EndSession replaces the scoring document with a
// status document), the stream text as sent, the values of the last record and the race model's
// own record of the session.
#pragma once

#include <stdio.h>

#include "tools/race_model/race_types.h"

// Removes the copies of an earlier run, so none of them can pass for this run's.
void ClearSessionCopies();

// The stream text of the session exactly as the host sent it, update after update.
FILE* OpenSentStream(SessionKind kind);

// One line per vehicle of the last record, in record order, formatted as the plugin formats them.
void WriteLastRecord(SessionKind kind, const Field& field);

// The race model's own record of the session (tools/race_model/lap_record.h): PitRecord.txt, and
// in the race LapRecord.txt and Classification.txt, for checking readers of the stream against it.
void WriteSessionRecord(SessionKind kind, const Field& field);

// Copies the plugin's scoring document and stream files out of pluginFolder; the final session's
// scoring document also goes to RaceHost\FinalScoring.xml. False if the scoring document was missing.
bool CopyPluginFiles(SessionKind kind, const char* pluginFolder, bool finalSession);

// Where the final document lies, relative to the working folder.
extern const char kFinalScoringPath[];
