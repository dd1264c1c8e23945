// The state of each stream file and its transitions. A form owed is put in place before anything
// else touches the file; text kept while the file could not be written goes out first, in order,
// once it can.
#include "publish/stream_files.h"

#include <string.h>

#include "environment/run_state.h"
#include "publish/document_forms.h"
#include "publish/document_replacement.h"

namespace {

// A busy session of 128 cars sends a few kilobytes of stream text a second: half a megabyte keeps
// well over a minute of it while a reader holds a file.
constexpr size_t kKeepCapacity = 512 * 1024;

struct StreamFile {
    StreamForm owedForm;
    int32_t owedServerState; // of an owed status form
    uint32_t keptLength;     // bytes waiting at the start of keptText
    uint32_t updateStart;    // where the update being kept began in keptText
    bool droppingUpdate;     // the update being kept did not fit and is dropped whole
    char keptText[kKeepCapacity];
};

// Zero-initialised at load: no form owed, nothing kept.
StreamFile streamFiles[2];

StreamFile& StreamFileOf(OutputFile file) {
    return streamFiles[file == OutputFile::kStream ? 0 : 1];
}

// Puts the owed form in place; true when nothing is owed any more.
bool SettleOwedForm(OutputFile file) {
    StreamFile& stream = StreamFileOf(file);
    if (stream.owedForm == StreamForm::kNone) {
        return true;
    }
    char temporaryPath[kPathCapacity];
    TemporaryPathOf(StreamPathOf(file), temporaryPath);
    const StreamForm form = stream.owedForm;
    const int32_t serverState = stream.owedServerState;
    Publication outcome =
        PublishDocument(temporaryPath, StreamPathOf(file), [file, form, serverState](DocumentFile& f) {
            WriteStreamForm(f, file, form, serverState);
        });
    if (outcome.Published()) {
        stream.owedForm = StreamForm::kNone;
    }
    return NotePublication(file, StreamPathOf(file), outcome);
}

} // namespace

const char* StreamPathOf(OutputFile file) {
    return file == OutputFile::kStream ? run.streamPath : run.filteredStreamPath;
}

bool RenewStreamFile(OutputFile file, StreamForm form, int32_t serverState) {
    StreamFile& stream = StreamFileOf(file);
    stream.keptLength = 0;
    stream.owedForm = form;
    stream.owedServerState = serverState;
    return SettleOwedForm(file);
}

bool OpenStreamForAppending(OutputFile file, DocumentFile& out, Failure* notOpened) {
    StreamFile& stream = StreamFileOf(file);
    *notOpened = Failure::kNone;
    if (!SettleOwedForm(file)) {
        return false;
    }
    // Before the output is settled no header is written anywhere, so a missing file is simply created.
    FileOutcome opened = out.OpenForAppending(StreamPathOf(file), run.outputReady != 1);
    if (opened == FileOutcome::kMissing) {
        // A missing file owes its header only while it is missing: one that comes back (the flat
        // filtered file's relative path names it again once the working directory moves back) keeps
        // what it holds.
        stream.owedForm = StreamForm::kHeader;
        if (!SettleOwedForm(file)) {
            stream.owedForm = StreamForm::kNone;
            return false;
        }
        opened = out.OpenForAppending(StreamPathOf(file), false);
    }
    if (opened != FileOutcome::kDone) {
        *notOpened = opened == FileOutcome::kRefused ? Failure::kRefused : Failure::kNotOpened;
        return false;
    }
    return true;
}

bool StreamOwesText(OutputFile file) {
    const StreamFile& stream = StreamFileOf(file);
    return stream.keptLength > 0 || stream.owedForm != StreamForm::kNone;
}

bool StreamOwesItsForm(OutputFile file) {
    return StreamFileOf(file).owedForm != StreamForm::kNone;
}

bool OwesStreamText() {
    for (const StreamFile& stream : streamFiles) {
        if (stream.keptLength > 0 || stream.owedForm != StreamForm::kNone) {
            return true;
        }
    }
    return false;
}

void BeginKeptUpdate(OutputFile file) {
    StreamFile& stream = StreamFileOf(file);
    stream.updateStart = stream.keptLength;
    stream.droppingUpdate = false;
}

void KeepStreamText(OutputFile file, const char* bytes, size_t count) {
    StreamFile& stream = StreamFileOf(file);
    if (stream.droppingUpdate) {
        NoteDroppedText(file, StreamPathOf(file), count);
        return;
    }
    if (kKeepCapacity - stream.keptLength < count) {
        // A cut update would splice its first line into the next update's text: all of it goes.
        NoteDroppedText(file, StreamPathOf(file), stream.keptLength - stream.updateStart + count);
        stream.keptLength = stream.updateStart;
        stream.droppingUpdate = true;
        return;
    }
    memcpy(stream.keptText + stream.keptLength, bytes, count);
    stream.keptLength += static_cast<uint32_t>(count);
}

const char* TakeKeptText(OutputFile file, uint32_t* length) {
    StreamFile& stream = StreamFileOf(file);
    *length = stream.keptLength;
    stream.keptLength = 0;
    return stream.keptText;
}

void KeepTakenTextAgain(OutputFile file, uint32_t length) {
    StreamFileOf(file).keptLength = length;
}

void ResetStreamFiles() {
    for (StreamFile& stream : streamFiles) {
        stream.owedForm = StreamForm::kNone;
        stream.owedServerState = 0;
        stream.keptLength = 0;
        stream.updateStart = 0;
        stream.droppingUpdate = false;
    }
}
