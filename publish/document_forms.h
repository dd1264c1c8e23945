// The short forms the lifecycle writes: the status form of a document and the open header of a
// stream file. Below both the status documents, which publish them, and the stream files, which
// put an owed form in place before appending.
#pragma once

#include <stdint.h>

#include "publish/document_file.h"
#include "publish/failure_streaks.h"

// The form a stream file is to be replaced by before text is appended to it again.
enum class StreamForm : uint8_t { kNone, kHeader, kStatusForm };

// Writes the status form of the document whose root element is root, for serverState.
void WriteStatusForm(DocumentFile& document, const char* root, int32_t serverState);

// Writes the lines of a stream file's form (not kNone) into document: the file's header, or the
// status form of serverState.
void WriteStreamForm(DocumentFile& document, OutputFile file, StreamForm form, int32_t serverState);
