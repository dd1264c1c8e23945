// race_host: a stand-in for rFactor2 that loads the real InternalsPlugin.dll and drives it through
// a synthetic event (practice, qualifying, race) exactly as the host calls it, then says where the
// plugin's files lie. C runtime and Win32 only: it runs under Wine and on Windows alike.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "tools/host_side/plugin_dll_win32.h"
#include "tools/host_side/slot_calls.h"
#include "tools/race_host/host_paths.h"
#include "tools/race_host/options.h"
#include "tools/race_host/pacer.h"
#include "tools/race_host/record_writer.h"
#include "tools/race_host/session_copies.h"
#include "tools/race_model/entry_list.h"
#include "tools/race_model/race_model.h"
#include "tools/race_model/result_stream_text.h"
#include "tools/race_model/session_report.h"
#include "tools/race_model/weather.h"

namespace {

// Runs one complete event against the plugin DLL: main parses the options, prepares the folders,
// loads and starts the plugin, and RunEvent then plays the chosen sessions in turn. One Event goes
// through all these steps; it holds the options, the loaded DLL and its object, and the cars,
// weather, stream and grid that carry over between sessions. Within a session, RunUpdates
// alternates SendUpdate, which fills the record and calls the plugin, with StepSession, which
// advances the race. Folder and loading failures return through Fail and end the program before
// any session.
struct Event {
    Options options;
    char dllPath[MAX_PATH];
    char workdir[MAX_PATH];
    char pluginFolder[MAX_PATH]; // relative to the working folder
    PluginDll dll;
    void* plugin; // the plugin object, as CreatePluginObject returned it
    bool wantsTelemetry;
    bool wantsGraphics;
    Car cars[kMostCars];
    Weather weather;
    StreamText stream;
    ScoringRecord record;
    // Starting order for the next session: drawn from the seed at first, then overwritten with the
    // result of each session other than the race.
    int grid[kMostCars];
};

// The telemetry and graphics records are not read by the plugin; a zeroed block stands in.
unsigned char unreadRecord[4096];

// Callers return its result directly as the exit status. format must hold exactly one %s, so
// ready-made messages go in as detail, where a percent sign is printed as it stands.
int Fail(const char* format, const char* detail) {
    fprintf(stderr, "race_host: ");
    fprintf(stderr, format, detail);
    fprintf(stderr, "\n");
    return 1;
}

bool ResolveDll(Event& event) {
    if (event.options.dll == nullptr) {
        return FindPluginNextToProgram(event.dllPath, sizeof event.dllPath);
    }
    char given[MAX_PATH];
    ToWindowsPath(event.options.dll, given, sizeof given);
    return AbsolutePath(given, event.dllPath, sizeof event.dllPath) && FileExists(event.dllPath);
}

// The plugin reads UseSubfolders at Startup; the host reads it too, to know where the files land.
void SettleOutputFolder(Event& event) {
    char ini[MAX_PATH];
    snprintf(ini, sizeof ini, "%s\\Zolvarin.ini", event.workdir);
    // Written before the read below, so the option takes effect in this very run. The setting
    // stays in the file, and a later run without the option finds it and prints the note.
    if (event.options.subfolders) {
        WritePrivateProfileStringA("DataOutput", "UseSubfolders", "1", ini);
    }
    bool subfolders = GetPrivateProfileIntA("DataOutput", "UseSubfolders", 0, ini) == 1;
    if (subfolders && !event.options.subfolders) {
        printf("note: Zolvarin.ini in the working folder already sets UseSubfolders=1\n");
    }
    // For a profile called demo this gives Zolvarin\demo with subfolders and Zolvarin without;
    // snprintf then ignores the unused argument.
    snprintf(event.pluginFolder, sizeof event.pluginFolder, subfolders ? "Zolvarin\\%s" : "Zolvarin",
             event.options.profile);
}

int PrepareFolders(Event& event) {
    // Runs while the current folder is still the one the program was started in;
    // SetCurrentDirectoryA below changes what a relative path refers to.
    if (!ResolveDll(event)) {
        return Fail("cannot find the plugin %s (give it with --dll PATH)",
                    event.options.dll != nullptr ? event.options.dll : "InternalsPlugin.dll");
    }
    char given[MAX_PATH];
    ToWindowsPath(event.options.workdir, given, sizeof given);
    if (!AbsolutePath(given, event.workdir, sizeof event.workdir) || !CreateFolders(event.workdir) ||
        !SetCurrentDirectoryA(event.workdir)) {
        return Fail("cannot use the working folder %s", event.options.workdir);
    }
    // Both calls need the folder settled above: the first builds the ini path from event.workdir,
    // the second deletes by paths relative to the current folder.
    SettleOutputFolder(event);
    ClearSessionCopies();
    return 0;
}

// As the host does: the DLL's exports are read before its object is created, and a DLL that is no
// internals plugin is refused.
int LoadAndStart(Event& event) {
    char message[512];
    if (!LoadPluginDll(event.dllPath, event.dll, message, sizeof message)) {
        return Fail("%s", message);
    }
    const char* name = event.dll.name();
    int32_t type = event.dll.type();
    int32_t version = event.dll.version();
    // Refused before create is called, so only the DLL has to be freed here. type is a local copy
    // and can still be printed once the DLL is gone.
    if (type != kInternalsPluginType) {
        FreePluginDll(event.dll);
        snprintf(message, sizeof message, "plugin type %d is not an internals plugin (%d)", type,
                 kInternalsPluginType);
        return Fail("%s", message);
    }
    event.plugin = event.dll.create();
    if (event.plugin == nullptr) {
        FreePluginDll(event.dll);
        return Fail("%s", "CreatePluginObject gave no object");
    }
    char shown[MAX_PATH];
    ToDisplayPath(event.dllPath, shown, sizeof shown);
    printf("Loaded %s: \"%s\", type %d, interface version %d\n", shown, name, type, version);
    CallStartupSlot(event.plugin, event.options.hostVersion);
    // Asked once, as the host asks: the plugin wants scoring, and neither telemetry nor graphics.
    bool wantsScoring = CallTruthSlot(event.plugin, kSlotWantsScoring);
    // Kept for SendUpdate, which makes the telemetry and graphics calls only when wanted; the
    // scoring answer is merely printed, since scoring is sent in any case.
    event.wantsTelemetry = CallNumberSlot(event.plugin, kSlotWantsTelemetry) != 0;
    event.wantsGraphics = CallTruthSlot(event.plugin, kSlotWantsGraphics);
    printf("The plugin wants scoring %s, telemetry %s, graphics %s\n", wantsScoring ? "yes" : "no",
           event.wantsTelemetry ? "yes" : "no", event.wantsGraphics ? "yes" : "no");
    return 0;
}

void SendUpdate(Event& event, Field& field, FILE* sent) {
    RecordSource source{&field, event.stream.text, event.options.profile, true};
    WriteScoringRecord(event.record, source);
    // Only the session record is passed; the plugin reaches the vehicles through the pointer
    // stored inside it.
    CallPointerSlot(event.plugin, kSlotUpdateScoring, event.record.session);
    if (event.wantsTelemetry) {
        CallPointerSlot(event.plugin, kSlotUpdateTelemetry, unreadRecord);
    }
    if (event.wantsGraphics) {
        CallPointerSlot(event.plugin, kSlotUpdateGraphics, unreadRecord);
    }
    if (sent != nullptr) {
        fputs(event.stream.text, sent);
    }
}

void RunUpdates(Event& event, Field& field, FILE* sent) {
    Pacer pacer;
    StartPacer(pacer, event.options.speed);
    do {
        // The state is sent before the first step, so even a session that ends at once gets one
        // update. Pacing follows the plugin's calls, so the time they take counts towards the
        // wait.
        SendUpdate(event, field, sent);
        PaceTo(pacer, field.session.time);
        if (ReportDue(pacer)) {
            PrintProgress(stdout, field);
        }
    } while (StepSession(field));
}

// After the last update and before EndSession: the plugin's full documents still lie there.
void KeepSessionFiles(Event& event, const Field& field, bool finalSession) {
    WriteLastRecord(field.session.kind, field);
    if (!CopyPluginFiles(field.session.kind, event.pluginFolder, finalSession)) {
        printf("warning: the plugin left no %s\\CurrentScoring.xml to copy\n", event.pluginFolder);
    }
}

void RunSession(Event& event, SessionKind kind, bool finalSession) {
    // Each session gets a new Field, but it only points at the event's cars, weather and stream,
    // which outlive it.
    Field field{};
    field.weather = &event.weather;
    field.cars = event.cars;
    field.carCount = event.options.cars;
    field.track = &kDemoTrack;
    field.stream = &event.stream;
    SessionSettings settings{kind, event.options.minutes, event.options.laps, event.options.seed};
    BeginSession(field, settings, event.grid);
    PrintSessionStart(stdout, field);
    FILE* sent = OpenSentStream(kind);
    // The plugin sees a fixed order: start session, enter realtime, the updates, exit realtime,
    // end session. The files are copied between the last update and the two closing calls.
    CallPlainSlot(event.plugin, kSlotStartSession);
    CallPlainSlot(event.plugin, kSlotEnterRealtime);
    RunUpdates(event, field, sent);
    // OpenSentStream may give null; the session then runs without a log of the sent text.
    if (sent != nullptr) {
        fclose(sent);
    }
    KeepSessionFiles(event, field, finalSession);
    CallPlainSlot(event.plugin, kSlotExitRealtime);
    CallPlainSlot(event.plugin, kSlotEndSession);
    PrintSessionEnd(stdout, field);
    if (kind != kRace) {
        PlaceOrder(field, event.grid); // the next session's grid
    }
    CloseSession(field);
}

// As a server waits between sessions: the session-end documents are what readers see meanwhile.
void PauseAfterSession(const Event& event, bool finalSession) {
    if (finalSession || event.options.pause <= 0.0) {
        return;
    }
    printf("   between sessions for %.0f s\n", event.options.pause);
    fflush(stdout);
    Sleep(static_cast<DWORD>(event.options.pause * 1000.0));
}

// relative is taken from the working folder. note is printed right behind the path, so it has to
// bring its own leading spaces.
void PrintLocation(const Event& event, const char* what, const char* relative, const char* note) {
    char windowsPath[MAX_PATH], shown[MAX_PATH];
    snprintf(windowsPath, sizeof windowsPath, "%s\\%s", event.workdir, relative);
    ToDisplayPath(windowsPath, shown, sizeof shown);
    printf("  %-24s %s%s\n", what, shown, note);
}

void PrintLocations(const Event& event) {
    char shown[MAX_PATH], path[MAX_PATH];
    ToDisplayPath(event.workdir, shown, sizeof shown);
    printf("Files (working folder %s):\n", shown);
    PrintLocation(event, "plugin log", "Zolvarin\\Zolvarin.log", "");
    const char* files[5][3] = {
        {"scoring document", "CurrentScoring.xml", "  (status document after Shutdown)"},
        {"result stream", "CurrentStream.xml", "  (status document after Shutdown)"},
        {"filtered result stream", "CurrentStreamFiltered.xml", ""},
        {"last session's scoring", "LastSessionScoring.xml", "  (kept at EndSession)"},
        {"last session's stream", "LastSessionStream.xml", "  (kept at EndSession)"}};
    for (const auto& file : files) {
        snprintf(path, sizeof path, "%s\\%s", event.pluginFolder, file[1]);
        PrintLocation(event, file[0], path, file[2]);
    }
    char sessions[64] = "";
    for (int kind = 0; kind < kSessionKindCount; ++kind) {
        if (event.options.sessions[kind]) {
            size_t used = strlen(sessions);
            snprintf(sessions + used, sizeof sessions - used, "%s%s", used > 0 ? ", " : "  (",
                     SessionTitle(static_cast<SessionKind>(kind)));
        }
    }
    strncat(sessions, ")", sizeof sessions - strlen(sessions) - 1);
    PrintLocation(event, "session copies", "RaceHost", sessions);
    PrintLocation(event, "final scoring document", kFinalScoringPath, "");
}

int RunEvent(Event& event) {
    BuildEntryList(event.cars, event.options.cars, event.options.seed, event.options.profile);
    StartWeather(event.weather, event.options.seed);
    if (!ReserveScoringRecord(event.record, event.options.cars)) {
        return Fail("%s", "cannot reserve memory for the scoring record");
    }
    DrawGrid(event.grid, event.options.cars, event.options.seed);
    // Names the last chosen session, which gets the final copy and no pause after it. This agrees
    // with the loop only while the enum runs practice, qualifying, race.
    int last = event.options.sessions[kRace]
                   ? kRace
                   : (event.options.sessions[kQualifying] ? kQualifying : kPractice);
    for (int kind = 0; kind < kSessionKindCount; ++kind) {
        if (event.options.sessions[kind]) {
            RunSession(event, static_cast<SessionKind>(kind), kind == last);
            PauseAfterSession(event, kind == last);
        }
    }
    // Shutdown, then destroy, then unload: the first two run code inside the DLL, so it must still
    // be loaded. The record and the stream are released afterwards, once the plugin has had its
    // last call.
    CallPlainSlot(event.plugin, kSlotShutdown);
    event.dll.destroy(event.plugin);
    FreePluginDll(event.dll);
    ReleaseScoringRecord(event.record);
    ReleaseStream(event.stream);
    PrintLocations(event);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    static Event event; // too large for the stack with 128 cars
    // Every line at once, also into a pipe (the C runtime buffers a pipe whole otherwise), so that
    // a reader of the progress sees it as it comes.
    setvbuf(stdout, nullptr, _IONBF, 0);
    RememberStartFolder();
    char message[512];
    ParseResult parsed = ParseOptions(argc, argv, event.options, message, sizeof message);
    if (parsed == kParseHelp) {
        PrintUsage(stdout);
        return 0;
    }
    if (parsed == kParseError) {
        fprintf(stderr, "race_host: %s\n", message);
        return 2;
    }
    int status = PrepareFolders(event);
    if (status == 0) {
        status = LoadAndStart(event);
    }
    return status == 0 ? RunEvent(event) : status;
}
