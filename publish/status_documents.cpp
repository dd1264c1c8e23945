// Publishes the scoring status form here; a stream file's form is handed to the stream file, which
// puts it in place.
#include "publish/status_documents.h"

#include "environment/folder_lock.h"
#include "environment/run_state.h"
#include "publish/document_forms.h"
#include "publish/document_replacement.h"
#include "publish/stream_files.h"

namespace {

void PublishScoringStatus(int32_t serverState) {
    Publication outcome =
        PublishDocument(run.scoringTempPath, run.scoringDataPath, [serverState](DocumentFile& f) {
            WriteStatusForm(f, "rFactorScoring", serverState);
        });
    NotePublication(OutputFile::kScoring, run.scoringDataPath, outcome);
}

} // namespace

// Takes the output folder first (TakeOutputFolder), as every publishing operation does.
bool WriteStatusDocuments(int32_t serverState) {
    if (run.outputReady != 1 || !TakeOutputFolder()) {
        return true;
    }
    try {
        PublishScoringStatus(serverState);
    } catch (...) {
        return false; // the stream file is not attempted
    }
    try {
        RenewStreamFile(OutputFile::kStream, StreamForm::kStatusForm, serverState);
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteStreamHeaders() {
    if (run.outputReady != 1 || !TakeOutputFolder()) {
        return true;
    }
    try {
        RenewStreamFile(OutputFile::kStream, StreamForm::kHeader, 0);
    } catch (...) {
        return false; // the filtered file is not attempted
    }
    try {
        RenewStreamFile(OutputFile::kFiltered, StreamForm::kHeader, 0);
        return true;
    } catch (...) {
        return false;
    }
}
