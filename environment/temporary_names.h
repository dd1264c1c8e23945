// The names of the plugin's temporary files. A document "X.xml" is written to "X.tmp~" beside it and
// put in its place from there. Something the plugin cannot remove may hold that name for a while (a
// backup tool, a virus scan of a new file); meanwhile "X.1.tmp~" to "X.3.tmp~" stand in for it, and
// the held file is removed once it is let go. Readers never take these names for documents: they
// end in "~".
#pragma once

#include "environment/run_state.h"

// How many names stand in for a held temporary name.
constexpr int kStandInNames = 3;

// The temporary name number choice for the usual temporary path "X.tmp~": the path itself for 0,
// "X.<choice>.tmp~" for 1 to kStandInNames.
void StandInPathOf(const char* temporaryPath, int choice, char (&path)[kPathCapacity]);

// Whether a name in a folder is one of the plugin's own temporary names, in either form.
bool IsPluginTemporaryName(const char* name);

// Remembers that the temporary file at path (its usual name) is held, so that it and its stand-ins
// are removed once the holder lets go.
void NoteHeldTemporary(const char* temporaryPath);

// Removes what holders have let go since it was noted: the held file, then its stand-ins. Cheap when
// nothing is noted; one removal a noted file while it is still held.
void RemoveLetGoTemporaries();

// Forgets every note, as a fresh load of the module has none.
void ResetTemporaryNotes();
