// What the plugin does at each lifecycle event. A document writer that reports false is called once
// more; there is no other repetition, and nothing is reported to the host.
#include "plugin/lifecycle_handlers.h"

#include "environment/event_log.h"
#include "environment/output_locations.h"
#include "environment/platform.h"
#include "environment/run_state.h"
#include "environment/settings.h"
#include "environment/timestamp.h"
#include "publish/broken_records.h"
#include "publish/failure_streaks.h"
#include "publish/fixed_point.h"
#include "publish/kept_sessions.h"
#include "publish/last_session_document.h"
#include "publish/status_documents.h"

// The lifecycle's own fields of the run state: the times and the host's version.
class LifecycleWriter {
public:
    static char (&serverStartTime())[kTimeTextCapacity] { return LifecycleFields::serverStartTime(); }
    static char (&sessionStartTime())[kTimeTextCapacity] { return LifecycleFields::sessionStartTime(); }
    static char (&hostVersionText())[kVersionTextCapacity] { return LifecycleFields::hostVersionText(); }
};

namespace {

using Own = LifecycleWriter;

void WriteStatusDocumentsTwiceAtMost(int32_t serverState) {
    WriteWithOneRetry([serverState] { return WriteStatusDocuments(serverState); });
}

void CreatePluginFolder() {
    try {
        Platform().createDirectory("Zolvarin");
    } catch (...) {
        // An existing folder or one that cannot be made changes nothing that follows.
    }
}

} // namespace

// The quotient's digits come from the documents' own number text, not printf: the C runtimes round
// an exact tie differently (Wine's away from zero, which versions from 524288000 on can meet).
void FormatHostVersionText(int32_t versionNumber) {
    float quotient = static_cast<float>(versionNumber) / 1000.0f;
    FormatText(Own::hostVersionText(), "rFactor2 v%s", FixedPoint(static_cast<double>(quotient), 3).text);
}

void HandleStartup(int32_t versionNumber) {
    CreatePluginFolder(); // before the first line: the log lies in it
    Log("Server is starting up with plugin '%s' ...", run.pluginVersionText);
    FormatTimestamp(Own::serverStartTime());
    Log("New server start time is '%s'.", run.serverStartTime);
    FormatHostVersionText(versionNumber);
    ResolveFlatLocations();
    ReadSubfolderSetting();
    InitScoringOutput();
    WriteStatusDocumentsTwiceAtMost(kServerStarted);
}

void HandleShutdown() {
    Log("Server is shuting down ...");
    FormatText(Own::serverStartTime(), "%s", "0");
    Log("New server start time is '%s'.", run.serverStartTime);
    InitScoringOutput();
    KeepUnfinishedSession(); // a session the host never ended, before its status form takes its place
    WriteStatusDocumentsTwiceAtMost(kServerShutDown);
    EndFailureStreaks();
    EndBrokenRecordStreak();
    EndKeepingStreak();
    EndSessionsStreak();
}

void HandleStartSession() {
    Log("Server is starting new session ...");
    KeepUnfinishedSession(); // the session before, never ended, while its start and files are still its own
    FormatTimestamp(Own::sessionStartTime());
    Log("New session start time is '%s'.", run.sessionStartTime);
    InitScoringOutput();
    WriteWithOneRetry(WriteStreamHeaders);
}

void HandleEndSession() {
    Log("Server is ending current session ...");
    InitScoringOutput();
    KeepLastSessionDocument(); // before the status document takes the full one's place
    WriteStatusDocumentsTwiceAtMost(kServerSessionEnded);
    DropKeptStreamWhereStillCurrent();
    NoteFullFormStillCurrent();
    KeepSessionInFolder(); // after the status documents: they keep their order and their timing
    EndFailureStreaks();
    EndBrokenRecordStreak();
}

void HandleEnterRealtime() {
    Log("Server is entering realtime ...");
}

void HandleExitRealtime() {
    Log("Server is exiting realtime ...");
}

void HandleUpdateTelemetry() {
    Log("Server updates telemetry ...");
}

void HandleUpdateGraphics() {
    Log("Server updates graphics ...");
}
