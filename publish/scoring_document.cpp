// Writes the full scoring document: a fixed head, 37 lines per vehicle, a fixed tail; 38 + 37 * n lines.
// Every line is formatted on its own and handed to the open file; nothing is assembled in memory
// beyond one line, and nothing is allocated. The document is written whole to the temporary file and
// then replaces the data file in one step; a document that was not written whole is never used.
#include "publish/scoring_document.h"

#include <math.h>

#include "environment/event_log.h"
#include "environment/run_state.h"
#include "publish/document_replacement.h"
#include "publish/xml_text.h"

namespace {

// A host text field as element content, read no further than the field's own capacity. The field
// is taken by reference to its array, so the capacity is always the field's, never a pointer's.
template <size_t Capacity>
XmlText HostText(const char (&field)[Capacity]) {
    return XmlFromHostText(field, Capacity);
}

void WriteHead(DocumentFile& f, const HostScoringRecord& r) {
    f.Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    f.Line("<?xml-stylesheet type=\"text/xsl\" href=\"CurrentScoring.xsl\"?>\n");
    f.Line("<rFactorScoring>\n");
    f.Line("\n");
    f.Line("<SessionInfo>\n");
    f.Line(" <rFactorID>2</rFactorID>\n");
    f.Line(" <rFactorVersion>%s</rFactorVersion>\n", run.hostVersionText);
    f.Line(" <PluginVersion>%s</PluginVersion>\n", run.pluginVersionText);
    f.Line(" <ServerStart>%s</ServerStart>\n", run.serverStartTime);
    f.Line(" <ServerState>2</ServerState>\n");
    f.Line(" <SessionStart>%s</SessionStart>\n", run.sessionStartTime);
    f.Line(" <SessionID>%d</SessionID>\n", r.sessionNumber);
    f.Line(" <SessionState>%d</SessionState>\n", r.sessionState);
    f.Line(" <SessionTime>%.1f</SessionTime>\n", r.sessionTime);
    f.Line(" <SessionEnd>%.1f</SessionEnd>\n", r.sessionEndTime);
    f.Line(" <MaxLaps>%d</MaxLaps>\n", r.maximumLaps);
    f.Line(" <TrackName>%s</TrackName>\n", HostText(r.trackName).text);
    f.Line(" <TrackLength>%.1f</TrackLength>\n", r.trackLength);
    f.Line(" <NumVehicles>%d</NumVehicles>\n", r.vehicleCount);
    f.Line(" <InGameStart>%d</InGameStart>\n", run.inGameStart);
    f.Line(" <YellowFlagState>%d</YellowFlagState>\n", r.yellowFlagState);
    f.Line(" <SectorFlags>%d::%d::%d</SectorFlags>\n", r.sectorFlags[2], r.sectorFlags[0], r.sectorFlags[1]);
    f.Line(" <InRealtime>%d</InRealtime>\n", r.inRealtime);
    f.Line(" <StartLight>%d</StartLight>\n", r.startLight);
    f.Line(" <NumRedLights>%d</NumRedLights>\n", r.redLightCount);
    f.Line(" <PlayerName>%s</PlayerName>\n", HostText(r.playerName).text);
    f.Line(" <PlrFileName>%s</PlrFileName>\n", HostText(r.playerFileName).text);
    f.Line(" <DarkCloud>%.2f</DarkCloud>\n", r.darkCloud);
    f.Line(" <Raining>%.2f</Raining>\n", r.raining);
    f.Line(" <AmbientTemp>%.1f</AmbientTemp>\n", r.ambientTemperature);
    f.Line(" <TrackTemp>%.1f</TrackTemp>\n", r.trackTemperature);
    f.Line(" <Wind>%.1f::%.1f::%.1f</Wind>\n", r.wind[0], r.wind[1], r.wind[2]);
    f.Line(" <OnPathWetness>%.2f</OnPathWetness>\n", r.onPathWetness);
    f.Line(" <OffPathWetness>%.2f</OffPathWetness>\n", r.offPathWetness);
    f.Line("</SessionInfo>\n");
    f.Line("<Slots>\n");
}

void WriteSlot(DocumentFile& f, int slotId, const HostVehicleRecord& v) {
    f.Line("<Slot>\n");
    f.Line(" <SlotID>%d</SlotID>\n", slotId);
    f.Line(" <SlotSID>%d</SlotSID>\n", v.slotIdentifier);
    f.Line(" <Place>%d</Place>\n", v.place);
    f.Line(" <DriverName>%s</DriverName>\n", HostText(v.driverName).text);
    f.Line(" <VehicleClass>%s</VehicleClass>\n", HostText(v.vehicleClass).text);
    f.Line(" <VehicleName>%s</VehicleName>\n", HostText(v.vehicleName).text);
    f.Line(" <Control>%d</Control>\n", v.control);
    f.Line(" <Laps>%d</Laps>\n", v.laps);
    f.Line(" <LapStart>%.3f</LapStart>\n", v.lapStartTime);
    f.Line(" <LapDist>%.1f</LapDist>\n", v.lapDistance);
    f.Line(" <Sector>%d</Sector>\n", v.sector);
    f.Line(" <CurS1>%.3f</CurS1>\n", v.currentSector1);
    f.Line(" <CurS2>%.3f</CurS2>\n", v.currentSector2);
    f.Line(" <LastS1>%.3f</LastS1>\n", v.lastSector1);
    f.Line(" <LastS2>%.3f</LastS2>\n", v.lastSector2);
    f.Line(" <LastS3>%.3f</LastS3>\n", v.lastLapTime);
    f.Line(" <LastLap>%.3f</LastLap>\n", v.lastLapTime);
    f.Line(" <BestS1>%.3f</BestS1>\n", v.bestSector1);
    f.Line(" <BestS2>%.3f</BestS2>\n", v.bestSector2);
    f.Line(" <BestS3>%.3f</BestS3>\n", v.bestLapTime);
    f.Line(" <BestLap>%.3f</BestLap>\n", v.bestLapTime);
    f.Line(" <GapTime>%.3f</GapTime>\n", v.gapTime);
    f.Line(" <GapLaps>%d</GapLaps>\n", v.gapLaps);
    f.Line(" <IntTime>%.3f</IntTime>\n", v.intervalTime);
    f.Line(" <IntLaps>%d</IntLaps>\n", v.intervalLaps);
    f.Line(" <InPits>%d</InPits>\n", v.inPits);
    f.Line(" <PitState>%u</PitState>\n", static_cast<unsigned>(v.pitState));
    f.Line(" <PitGroup>%s</PitGroup>\n", HostText(v.pitGroup).text);
    f.Line(" <InBox>-1</InBox>\n");
    f.Line(" <Pitstops>%d</Pitstops>\n", v.pitStops);
    f.Line(" <Penalties>%d</Penalties>\n", v.penalties);
    f.Line(" <FinishStatus>%d</FinishStatus>\n", v.finishStatus);
    f.Line(" <VehicleSpeed>%.3f</VehicleSpeed>\n", fabs(v.velocity[2]));
    f.Line(" <PosX>%.3f</PosX>\n", v.position[0]);
    f.Line(" <PosY>%.3f</PosY>\n", v.position[2]);
    f.Line("</Slot>\n");
}

void WriteTail(DocumentFile& f) {
    f.Line("</Slots>\n");
    f.Line("</rFactorScoring>\n");
}

void WriteDocument(DocumentFile& file, const HostScoringRecord& record) {
    WriteHead(file, record);
    // Compared as signed: a negative count writes no block and leaves the array unread.
    for (int32_t i = 0; i < record.vehicleCount; ++i) {
        WriteSlot(file, i, record.vehicles[i]);
    }
    WriteTail(file);
}

// False when the temporary file did not open, was not written whole, or its writing raised an exception.
bool WriteTemporary(const HostScoringRecord& record) {
    try {
        Publication written = WriteTemporaryFile(
            run.scoringTempPath, [&record](DocumentFile& file) { WriteDocument(file, record); });
        if (written != Publication::kPublished) {
            NotePublication(OutputFile::kScoring, written);
            return false;
        }
        return true;
    } catch (...) {
        Log("General exception while writing scoring data.");
        return false;
    }
}

void PutInPlace() {
    try {
        Publication outcome = ReplaceDocument(run.scoringTempPath, run.scoringDataPath)
                                  ? Publication::kPublished
                                  : Publication::kNotReplaced;
        NotePublication(OutputFile::kScoring, outcome);
    } catch (...) {
        Log("General exception at transporting temp data to prod data.");
    }
}

} // namespace

void WriteScoringDocument(const HostScoringRecord& record) {
    if (WriteTemporary(record)) {
        PutInPlace();
    }
}
