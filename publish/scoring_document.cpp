// Writes the full scoring document: a fixed head, 37 lines per vehicle, a fixed tail; 38 + 37 * n lines.
// Every line is one formatted print into the open file; nothing is assembled in memory beyond the
// text of one value, and nothing is allocated.
#include "publish/scoring_document.h"

#include <math.h>
#include <stdio.h>

#include "environment/event_log.h"
#include "environment/platform.h"
#include "environment/run_state.h"
#include "publish/real_text.h"
#include "publish/xml_text.h"

namespace {

#define HOST_TEXT(field) XmlFromHostText((field), sizeof(field)).text

const char* Real(const RealText& value) {
    return value.text;
}

void WriteHead(FILE* f, const HostScoringRecord& r) {
    fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    fprintf(f, "<?xml-stylesheet type=\"text/xsl\" href=\"CurrentScoring.xsl\"?>\n");
    fprintf(f, "<rFactorScoring>\n");
    fprintf(f, "\n");
    fprintf(f, "<SessionInfo>\n");
    fprintf(f, " <rFactorID>2</rFactorID>\n");
    fprintf(f, " <rFactorVersion>%s</rFactorVersion>\n", run.hostVersionText);
    fprintf(f, " <PluginVersion>%s</PluginVersion>\n", run.pluginVersionText);
    fprintf(f, " <ServerStart>%s</ServerStart>\n", run.serverStartTime);
    fprintf(f, " <ServerState>2</ServerState>\n");
    fprintf(f, " <SessionStart>%s</SessionStart>\n", run.sessionStartTime);
    fprintf(f, " <SessionID>%d</SessionID>\n", r.sessionNumber);
    fprintf(f, " <SessionState>%d</SessionState>\n", r.sessionState);
    fprintf(f, " <SessionTime>%s</SessionTime>\n", Real(FixedPoint(r.sessionTime, 1)));
    fprintf(f, " <SessionEnd>%s</SessionEnd>\n", Real(FixedPoint(r.sessionEndTime, 1)));
    fprintf(f, " <MaxLaps>%d</MaxLaps>\n", r.maximumLaps);
    fprintf(f, " <TrackName>%s</TrackName>\n", HOST_TEXT(r.trackName));
    fprintf(f, " <TrackLength>%s</TrackLength>\n", Real(FixedPoint(r.trackLength, 1)));
    fprintf(f, " <NumVehicles>%d</NumVehicles>\n", r.vehicleCount);
    fprintf(f, " <InGameStart>%d</InGameStart>\n", run.inGameStart);
    fprintf(f, " <YellowFlagState>%d</YellowFlagState>\n", r.yellowFlagState);
    fprintf(f, " <SectorFlags>%d::%d::%d</SectorFlags>\n", r.sectorFlags[2], r.sectorFlags[0],
            r.sectorFlags[1]);
    fprintf(f, " <InRealtime>%d</InRealtime>\n", r.inRealtime);
    fprintf(f, " <StartLight>%d</StartLight>\n", r.startLight);
    fprintf(f, " <NumRedLights>%d</NumRedLights>\n", r.redLightCount);
    fprintf(f, " <PlayerName>%s</PlayerName>\n", HOST_TEXT(r.playerName));
    fprintf(f, " <PlrFileName>%s</PlrFileName>\n", HOST_TEXT(r.playerFileName));
    fprintf(f, " <DarkCloud>%s</DarkCloud>\n", Real(FixedPoint(r.darkCloud, 2)));
    fprintf(f, " <Raining>%s</Raining>\n", Real(FixedPoint(r.raining, 2)));
    fprintf(f, " <AmbientTemp>%s</AmbientTemp>\n", Real(FixedPoint(r.ambientTemperature, 1)));
    fprintf(f, " <TrackTemp>%s</TrackTemp>\n", Real(FixedPoint(r.trackTemperature, 1)));
    fprintf(f, " <Wind>%s::%s::%s</Wind>\n", Real(FixedPoint(r.wind[0], 1)), Real(FixedPoint(r.wind[1], 1)),
            Real(FixedPoint(r.wind[2], 1)));
    fprintf(f, " <OnPathWetness>%s</OnPathWetness>\n", Real(FixedPoint(r.onPathWetness, 2)));
    fprintf(f, " <OffPathWetness>%s</OffPathWetness>\n", Real(FixedPoint(r.offPathWetness, 2)));
    fprintf(f, "</SessionInfo>\n");
    fprintf(f, "<Slots>\n");
}

void WriteSlot(FILE* f, int slotId, const HostVehicleRecord& v) {
    fprintf(f, "<Slot>\n");
    fprintf(f, " <SlotID>%d</SlotID>\n", slotId);
    fprintf(f, " <SlotSID>%d</SlotSID>\n", v.slotIdentifier);
    fprintf(f, " <Place>%d</Place>\n", v.place);
    fprintf(f, " <DriverName>%s</DriverName>\n", HOST_TEXT(v.driverName));
    fprintf(f, " <VehicleClass>%s</VehicleClass>\n", HOST_TEXT(v.vehicleClass));
    fprintf(f, " <VehicleName>%s</VehicleName>\n", HOST_TEXT(v.vehicleName));
    fprintf(f, " <Control>%d</Control>\n", v.control);
    fprintf(f, " <Laps>%d</Laps>\n", v.laps);
    fprintf(f, " <LapStart>%s</LapStart>\n", Real(FixedPoint(v.lapStartTime, 3)));
    fprintf(f, " <LapDist>%s</LapDist>\n", Real(FixedPoint(v.lapDistance, 1)));
    fprintf(f, " <Sector>%d</Sector>\n", v.sector);
    fprintf(f, " <CurS1>%s</CurS1>\n", Real(FixedPoint(v.currentSector1, 3)));
    fprintf(f, " <CurS2>%s</CurS2>\n", Real(FixedPoint(v.currentSector2, 3)));
    fprintf(f, " <LastS1>%s</LastS1>\n", Real(FixedPoint(v.lastSector1, 3)));
    fprintf(f, " <LastS2>%s</LastS2>\n", Real(FixedPoint(v.lastSector2, 3)));
    fprintf(f, " <LastS3>%s</LastS3>\n", Real(FixedPoint(v.lastLapTime, 3)));
    fprintf(f, " <LastLap>%s</LastLap>\n", Real(FixedPoint(v.lastLapTime, 3)));
    fprintf(f, " <BestS1>%s</BestS1>\n", Real(FixedPoint(v.bestSector1, 3)));
    fprintf(f, " <BestS2>%s</BestS2>\n", Real(FixedPoint(v.bestSector2, 3)));
    fprintf(f, " <BestS3>%s</BestS3>\n", Real(FixedPoint(v.bestLapTime, 3)));
    fprintf(f, " <BestLap>%s</BestLap>\n", Real(FixedPoint(v.bestLapTime, 3)));
    fprintf(f, " <GapTime>%s</GapTime>\n", Real(FixedPoint(v.gapTime, 3)));
    fprintf(f, " <GapLaps>%d</GapLaps>\n", v.gapLaps);
    fprintf(f, " <IntTime>%s</IntTime>\n", Real(FixedPoint(v.intervalTime, 3)));
    fprintf(f, " <IntLaps>%d</IntLaps>\n", v.intervalLaps);
    fprintf(f, " <InPits>%d</InPits>\n", v.inPits);
    fprintf(f, " <PitState>%u</PitState>\n", static_cast<unsigned>(v.pitState));
    fprintf(f, " <PitGroup>%s</PitGroup>\n", HOST_TEXT(v.pitGroup));
    fprintf(f, " <InBox>-1</InBox>\n");
    fprintf(f, " <Pitstops>%d</Pitstops>\n", v.pitStops);
    fprintf(f, " <Penalties>%d</Penalties>\n", v.penalties);
    fprintf(f, " <FinishStatus>%d</FinishStatus>\n", v.finishStatus);
    fprintf(f, " <VehicleSpeed>%s</VehicleSpeed>\n", Real(FixedPoint(fabs(v.velocity[2]), 3)));
    fprintf(f, " <PosX>%s</PosX>\n", Real(FixedPoint(v.position[0], 3)));
    fprintf(f, " <PosY>%s</PosY>\n", Real(FixedPoint(v.position[2], 3)));
    fprintf(f, "</Slot>\n");
}

void WriteTail(FILE* f) {
    fprintf(f, "</Slots>\n");
    fprintf(f, "</rFactorScoring>\n");
}

// Returns false when the temporary file did not open or its writing failed with an exception.
bool WriteTemporaryFile(const HostScoringRecord& record) {
    FILE* file = nullptr;
    try {
        file = Platform().openFile(run.scoringTempPath, "w");
        if (file == nullptr) {
            return false;
        }
        WriteHead(file, record);
        // Compared as signed: a negative count writes no block and leaves the array unread.
        for (int32_t i = 0; i < record.vehicleCount; ++i) {
            WriteSlot(file, i, record.vehicles[i]);
        }
        WriteTail(file);
        fflush(file);
        FILE* done = file;
        file = nullptr;
        fclose(done);
        return true;
    } catch (...) {
        if (file != nullptr) {
            fclose(file); // a file left open would stay locked for the readers
        }
        Log("General exception while writing scoring data.");
        return false;
    }
}

void CopyToDataFile() {
    try {
        if (Platform().copyFile(run.scoringTempPath, run.scoringDataPath) == 0) {
            Log("Error copying scoring temp file to scoring data file.");
        }
    } catch (...) {
        Log("General exception at transporting temp data to prod data.");
    }
}

} // namespace

void WriteScoringDocument(const HostScoringRecord& record) {
    if (WriteTemporaryFile(record)) {
        CopyToDataFile();
    }
}
