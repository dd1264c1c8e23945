// Writes the status forms and stream headers line by line into temporary files and puts each in
// place of its data file.
#include "publish/status_documents.h"

#include "environment/folder_lock.h"
#include "environment/run_state.h"
#include "publish/document_replacement.h"
#include "publish/line_writer.h"

namespace {

// What a stream file owes (StreamDebt::pendingForm).
constexpr int32_t kNoFormOwed = 0;
constexpr int32_t kHeaderOwed = 1;
constexpr int32_t kStatusFormOwed = 2;

// Lines 1 to 11 shared by both status forms and both headers; root is the document's element.
void WriteSessionInfo(LineWriter& w, const char* root, int32_t serverState, const char* sessionStart) {
    w.Lit("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").End();
    w.Lit("<").Text(root).Lit(">").End();
    w.End();
    w.Lit("<SessionInfo>").End();
    w.Lit(" <rFactorID>2</rFactorID>").End();
    w.Lit(" <rFactorVersion>").Text(run.hostVersionText).Lit("</rFactorVersion>").End();
    w.Lit(" <PluginVersion>").Text(run.pluginVersionText).Lit("</PluginVersion>").End();
    w.Lit(" <ServerStart>").Text(run.serverStartTime).Lit("</ServerStart>").End();
    w.Lit(" <ServerState>").Int(serverState).Lit("</ServerState>").End();
    w.Lit(" <SessionStart>").Text(sessionStart).Lit("</SessionStart>").End();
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

StreamDebt& DebtOf(OutputFile file) {
    return run.streamDebts[file == OutputFile::kStream ? 0 : 1];
}

const char* PathOf(OutputFile file) {
    return file == OutputFile::kStream ? run.streamPath : run.filteredStreamPath;
}

void PublishScoringStatus(int32_t serverState) {
    Publication outcome =
        PublishDocument(run.scoringTempPath, run.scoringDataPath, [serverState](DocumentFile& f) {
            LineWriter w(f);
            WriteStatusForm(w, "rFactorScoring", serverState);
        });
    NotePublication(OutputFile::kScoring, outcome);
}

// The stream file is to take a new form; text kept for its old content is discarded with it.
void OweStreamForm(OutputFile file, int32_t form, int32_t serverState) {
    StreamDebt& debt = DebtOf(file);
    debt.keptLength = 0;
    debt.pendingForm = form;
    debt.pendingServerState = serverState;
}

// Puts the owed form in place; true when nothing is owed any more.
bool SettleStreamForm(OutputFile file) {
    StreamDebt& debt = DebtOf(file);
    if (debt.pendingForm == kNoFormOwed) {
        return true;
    }
    char temporaryPath[kPathCapacity];
    TemporaryPathOf(PathOf(file), temporaryPath);
    const int32_t form = debt.pendingForm;
    const int32_t serverState = debt.pendingServerState;
    Publication outcome =
        PublishDocument(temporaryPath, PathOf(file), [file, form, serverState](DocumentFile& f) {
            LineWriter w(f);
            if (form == kStatusFormOwed) {
                WriteStatusForm(w, "rFactorStream", serverState);
            } else {
                WriteStreamHeader(w, file == OutputFile::kStream ? "all nodes" : "all but for score nodes");
            }
        });
    if (outcome.Published()) {
        debt.pendingForm = kNoFormOwed;
    }
    return NotePublication(file, outcome);
}

} // namespace

bool WriteStatusDocuments(int32_t serverState) {
    if (run.outputReady != 1 || !MayPublish()) {
        return true;
    }
    try {
        PublishScoringStatus(serverState);
    } catch (...) {
        return false; // the stream file is not attempted
    }
    try {
        OweStreamForm(OutputFile::kStream, kStatusFormOwed, serverState);
        SettleStreamForm(OutputFile::kStream);
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteStreamHeaders() {
    if (run.outputReady != 1 || !MayPublish()) {
        return true;
    }
    try {
        OweStreamForm(OutputFile::kStream, kHeaderOwed, 0);
        SettleStreamForm(OutputFile::kStream);
    } catch (...) {
        return false; // the filtered file is not attempted
    }
    try {
        OweStreamForm(OutputFile::kFiltered, kHeaderOwed, 0);
        SettleStreamForm(OutputFile::kFiltered);
        return true;
    } catch (...) {
        return false;
    }
}

bool OpenStreamForAppending(OutputFile file, DocumentFile& out) {
    StreamDebt& debt = DebtOf(file);
    if (!SettleStreamForm(file)) {
        return false;
    }
    // Before the output is settled no header is written anywhere, so a missing file is simply created.
    const bool settled = run.outputReady == 1;
    FileOutcome opened = out.OpenForAppending(PathOf(file), !settled);
    if (opened == FileOutcome::kMissing) {
        debt.pendingForm = kHeaderOwed;
        if (!SettleStreamForm(file)) {
            return false;
        }
        opened = out.OpenForAppending(PathOf(file), false);
    }
    if (opened != FileOutcome::kDone) {
        NoteFailure(file, opened == FileOutcome::kRefused ? Failure::kRefused : Failure::kNotOpened);
        return false;
    }
    return true;
}
