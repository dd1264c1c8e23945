// Writes the status forms and stream headers line by line into their files.
#include "publish/status_documents.h"

#include <stdio.h>

#include "environment/platform.h"
#include "environment/run_state.h"

namespace {

// Lines 1 to 11 shared by both status forms and both headers; root is the document's element.
void WriteSessionInfo(FILE* file, const char* root, int32_t serverState, const char* sessionStart) {
    fprintf(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    fprintf(file, "<%s>\n", root);
    fprintf(file, "\n");
    fprintf(file, "<SessionInfo>\n");
    fprintf(file, " <rFactorID>2</rFactorID>\n");
    fprintf(file, " <rFactorVersion>%s</rFactorVersion>\n", run.hostVersionText);
    fprintf(file, " <PluginVersion>%s</PluginVersion>\n", run.pluginVersionText);
    fprintf(file, " <ServerStart>%s</ServerStart>\n", run.serverStartTime);
    fprintf(file, " <ServerState>%d</ServerState>\n", serverState);
    fprintf(file, " <SessionStart>%s</SessionStart>\n", sessionStart);
    fprintf(file, "</SessionInfo>\n");
}

// The status form: complete, no session values; the session start is always "0" here.
void WriteStatusForm(FILE* file, const char* root, int32_t serverState) {
    WriteSessionInfo(file, root, serverState, "0");
    fprintf(file, "</%s>\n", root);
}

// The header leaves "rFactorStream" and "Stream" open for the stream text that follows.
void WriteStreamHeader(FILE* file, const char* nodesEnabled) {
    WriteSessionInfo(file, "rFactorStream", kServerSessionRunning, run.sessionStartTime);
    fprintf(file, "<Stream>\n");
    fprintf(file, "<Plugin et=\"0.0\">New session started</Plugin>\n");
    fprintf(file, "<Plugin et=\"0.1\">Result stream output is enabled for %s</Plugin>\n", nodesEnabled);
}

void Finish(FILE* file) {
    fflush(file);
    fclose(file);
}

} // namespace

bool WriteStatusDocuments(int32_t serverState) {
    if (run.outputReady != 1) {
        return true;
    }
    try {
        FILE* scoring = Platform().openFile(run.scoringDataPath, "w");
        if (scoring != nullptr) {
            WriteStatusForm(scoring, "rFactorScoring", serverState);
            Finish(scoring);
        }
    } catch (...) {
        return false; // the stream file is not attempted
    }
    try {
        FILE* stream = Platform().openFile(run.streamPath, "w");
        if (stream != nullptr) {
            WriteStatusForm(stream, "rFactorStream", serverState);
            Finish(stream);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteStreamHeaders() {
    if (run.outputReady != 1) {
        return true;
    }
    try {
        FILE* stream = Platform().openFile(run.streamPath, "w");
        if (stream != nullptr) {
            WriteStreamHeader(stream, "all nodes");
            Finish(stream);
        }
    } catch (...) {
        return false; // the filtered file is not attempted
    }
    try {
        FILE* filtered = Platform().openFile(run.filteredStreamPath, "w");
        if (filtered != nullptr) {
            WriteStreamHeader(filtered, "all but for score nodes");
            Finish(filtered);
        }
        return true;
    } catch (...) {
        return false;
    }
}
