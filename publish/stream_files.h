// The two stream files, "CurrentStream.xml" and "CurrentStreamFiltered.xml", and what each owes its
// readers: the form (header or status form) that must replace it before more text is appended, and
// the text kept in its own static keep buffer while it could not be written.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "publish/document_file.h"
#include "publish/document_forms.h"
#include "publish/failure_streaks.h"

// The file's path in the run state; file is OutputFile::kStream or kFiltered, as everywhere below.
const char* StreamPathOf(OutputFile file);

// The file takes a new form: the text kept for its old content is discarded with it, and the form is
// put in place (status forms carry serverState). False when the file still owes it; the failure is
// noted.
bool RenewStreamFile(OutputFile file, StreamForm form, int32_t serverState);

// Opens a stream file for appending into out: puts an owed form in place first, and starts a file
// that has gone missing again with its header. The file's size at opening (out.SizeAtOpen()) is
// what an append that fails returns it to. False while the file still owes its form (noted), or
// when it did not open: *notOpened then says how, for the caller to note once the text is kept.
bool OpenStreamForAppending(OutputFile file, DocumentFile& out, Failure* notOpened);

// True while either file owes a form or holds kept text: an update without text still delivers it.
bool OwesStreamText();
// The same for one file.
bool StreamOwesText(OutputFile file);
// True while the file still owes its new form.
bool StreamOwesItsForm(OutputFile file);

// Begins the text of one update that the file is to keep: it is kept whole or, when it does not fit
// the room left, dropped whole and noted, never cut.
void BeginKeptUpdate(OutputFile file);

// Keeps bytes of the update begun after the text the file already keeps.
void KeepStreamText(OutputFile file, const char* bytes, size_t count);

// Hands out the kept text to be appended: from now on the buffer counts as empty.
const char* TakeKeptText(OutputFile file, uint32_t* length);

// The append of the text handed out failed: its length bytes, still in the buffer untouched, are
// kept again.
void KeepTakenTextAgain(OutputFile file, uint32_t length);

// Both files as a fresh load of the module has them: no form owed, nothing kept.
void ResetStreamFiles();
