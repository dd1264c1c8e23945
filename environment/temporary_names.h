// The names of the plugin's temporary files. A document "X.xml" is written to "X.tmp~" beside it and
// put in its place from there. Something the plugin cannot remove may hold that name for a while (a
// backup tool, a virus scan of a new file); meanwhile "X.1.tmp~" to "X.3.tmp~" stand in for it, and
// the held file is removed once it is let go, with the stand-ins this load made. Readers never take
// these names for documents: they end in "~".
#pragma once

#include "environment/run_state.h"

// How many names stand in for a held temporary name.
constexpr int kStandInNames = 3;

// The temporary name number choice for the usual temporary path "X.tmp~": the path itself for 0,
// "X.<choice>.tmp~" for 1 to kStandInNames.
void StandInPathOf(const char* temporaryPath, int choice, char (&path)[kPathCapacity]);

// Whether a name in a folder is one of the plugin's own temporary names, in either form.
bool IsPluginTemporaryName(const char* name);

// Remembers that the temporary file at path (its usual name) is held, so that it is removed once the
// holder lets go.
void NoteHeldTemporary(const char* temporaryPath);

// Remembers that this load made the stand-in choice of the held temporaryPath, so that it is removed
// with the held file; a stand-in it never made is never removed.
void NoteStandInMade(const char* temporaryPath, int choice);

// Removes what holders have let go since it was noted: the held file, then the stand-ins made for it.
// A kept document's temporary name ("LastSessionScoring.tmp~", "LastSessionStream.tmp~", or a
// stand-in) that is still a second name of its document (a link a reader kept from being put in
// place) goes too. Cheap when nothing is noted; one removal a noted file while it is still held.
void RemoveLetGoTemporaries();

// Removes, in the folder of the scoring data file at scoringDataPath, the kept documents' temporary
// names that are second names of "CurrentScoring.xml" and "CurrentStream.xml" there: links an
// earlier load could not put in place, which would keep those files from being removed or appended
// to. One still held is removed once let go.
void RemoveStaleKeptLinks(const char* scoringDataPath);

// Forgets every note, as a fresh load of the module has none.
void ResetTemporaryNotes();
