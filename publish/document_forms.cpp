// Composes the status forms and stream headers line by line.
#include "publish/document_forms.h"

#include "environment/run_state.h"
#include "publish/document_layout.h"
#include "publish/line_writer.h"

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
void WriteStatusLines(LineWriter& w, const char* root, int32_t serverState) {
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

} // namespace

void WriteStatusForm(DocumentFile& document, const char* root, int32_t serverState) {
    LineWriter w(document);
    WriteStatusLines(w, root, serverState);
}

void WriteStreamForm(DocumentFile& document, OutputFile file, StreamForm form, int32_t serverState) {
    LineWriter w(document);
    if (form == StreamForm::kStatusForm) {
        WriteStatusLines(w, "rFactorStream", serverState);
    } else {
        WriteStreamHeader(w, file == OutputFile::kStream ? "all nodes" : "all but for score nodes");
    }
}
