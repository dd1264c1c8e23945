// Composes the status forms and stream headers line by line. The scoring status form is published
// here; a stream file's form is handed to the stream file, which puts it in place.
#include "publish/status_documents.h"

#include "environment/folder_lock.h"
#include "environment/run_state.h"
#include "publish/document_replacement.h"
#include "publish/line_writer.h"
#include "publish/stream_files.h"

namespace {

// Lines 1 to 11 shared by both status forms and both headers; root is the document's element.
void WriteSessionInfo(LineWriter& w, const char* root, int32_t serverState, const char* sessionStart) {
    w.Lit("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").End();
    w.Lit("<").Text(root).Lit(">").End();
    w.End();
    WriteSessionHead(w, run, serverState, sessionStart);
    w.Lit("</SessionInfo>").End();
}

// The status form: complete, no session values; the session start is always "0" here.
void WriteStatusForm(LineWriter& w, const char* root, int32_t serverState) {
    WriteSessionInfo(w, root, serverState, "0");
    w.Lit("</").Text(root).Lit(">").End();
}

// The header leaves "rFactorStream" and "Stream" open for the stream text that follows.
void WriteStreamHeader(LineWriter& w, const char* nodesEnabled) {
    WriteSessionInfo(w, "rFactorStream", kServerSessionRunning, run.sessionStartTime);
    w.Lit("<Stream>").End();
    w.Lit("<Plugin et=\"0.0\">New session started</Plugin>").End();
    w.Lit("<Plugin et=\"0.1\">Result stream output is enabled for ")
        .Text(nodesEnabled)
        .Lit("</Plugin>")
        .End();
}

void PublishScoringStatus(int32_t serverState) {
    Publication outcome =
        PublishDocument(run.scoringTempPath, run.scoringDataPath, [serverState](DocumentFile& f) {
            LineWriter w(f);
            WriteStatusForm(w, "rFactorScoring", serverState);
        });
    NotePublication(OutputFile::kScoring, outcome);
}

} // namespace

void WriteStreamForm(DocumentFile& document, OutputFile file, StreamForm form, int32_t serverState) {
    LineWriter w(document);
    if (form == StreamForm::kStatusForm) {
        WriteStatusForm(w, "rFactorStream", serverState);
    } else {
        WriteStreamHeader(w, file == OutputFile::kStream ? "all nodes" : "all but for score nodes");
    }
}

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
