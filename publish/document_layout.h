// The layout of the documents, line by line, for any writer with the line writer's pieces (Lit,
// Text, Int, Real, Host, End): the head of "SessionInfo" that every document shares, and the scoring
// document's head, vehicle blocks and tail. The run state's values come in as an argument.
#pragma once

#include <math.h>
#include <stdint.h>

#include "environment/run_state.h"
#include "host/host_records.h"

// Server state codes of the "ServerState" element.
constexpr int32_t kServerShutDown = 0;
constexpr int32_t kServerStarted = 1;
// WriteHead writes this state itself, so a document with vehicle blocks says 2; the handlers pass
// the other three for the status documents.
constexpr int32_t kServerSessionRunning = 2;
constexpr int32_t kServerSessionEnded = 3;

// Opens "SessionInfo" with the elements every document starts it with; the caller adds its own and
// closes it.
template <typename Writer>
void WriteSessionHead(Writer& w, const RunState& state, int32_t serverState, const char* sessionStart) {
    // The element stays open after the last line here, so that a caller can add lines of its own;
    // WriteHead closes it after OffPathWetness.
    w.Lit("<SessionInfo>").End();
    w.Lit(" <rFactorID>2</rFactorID>").End();
    w.Lit(" <rFactorVersion>").Text(state.hostVersionText).Lit("</rFactorVersion>").End();
    w.Lit(" <PluginVersion>").Text(state.pluginVersionText).Lit("</PluginVersion>").End();
    // HandleShutdown sets this text to "0" before it writes, so the document of a stopped server
    // has 0 here and 0 as its ServerState.
    w.Lit(" <ServerStart>").Text(state.serverStartTime).Lit("</ServerStart>").End();
    w.Lit(" <ServerState>").Int(serverState).Lit("</ServerState>").End();
    // An argument and not read from state, so that a caller can give another text than the
    // sessionStartTime that WriteHead passes.
    w.Lit(" <SessionStart>").Text(sessionStart).Lit("</SessionStart>").End();
}

// The scoring document "CurrentScoring.xml": WriteHead, WriteSlot for each vehicle (37 lines each),
// WriteTail; 38 + 37 * n lines in all. vehicleCount is the record's own count, or 0 for a record that
// names vehicles but no array.
template <typename Writer>
void WriteHead(Writer& w, const RunState& state, const HostScoringRecord& r, int32_t vehicleCount) {
    // Four lines up to the blank one, 7 from WriteSessionHead and 25 after it make 36; WriteTail
    // adds 2. With 20 vehicles the document has 38 + 37 * 20 = 778 lines, so a line added here
    // changes the formula above.
    w.Lit("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").End();
    w.Lit("<?xml-stylesheet type=\"text/xsl\" href=\"CurrentScoring.xsl\"?>").End();
    w.Lit("<rFactorScoring>").End();
    w.End();
    WriteSessionHead(w, state, kServerSessionRunning, state.sessionStartTime);
    w.Lit(" <SessionID>").Int(r.sessionNumber).Lit("</SessionID>").End();
    w.Lit(" <SessionState>").Int(r.sessionState).Lit("</SessionState>").End();
    w.Lit(" <SessionTime>").Real(r.sessionTime, 1).Lit("</SessionTime>").End();
    w.Lit(" <SessionEnd>").Real(r.sessionEndTime, 1).Lit("</SessionEnd>").End();
    w.Lit(" <MaxLaps>").Int(r.maximumLaps).Lit("</MaxLaps>").End();
    w.Lit(" <TrackName>").Host(r.trackName).Lit("</TrackName>").End();
    w.Lit(" <TrackLength>").Real(r.trackLength, 1).Lit("</TrackLength>").End();
    // The argument, not the record's own count: the number has to match the WriteSlot calls that
    // follow, also when the array is absent and it is 0.
    w.Lit(" <NumVehicles>").Int(vehicleCount).Lit("</NumVehicles>").End();
    w.Lit(" <InGameStart>").Int(state.inGameStart).Lit("</InGameStart>").End();
    w.Lit(" <YellowFlagState>").Int(r.yellowFlagState).Lit("</YellowFlagState>").End();
    // The third flag goes first: flags 5, 6, 7 in the record's order come out as 7::5::6. A reader
    // that takes them by position depends on this order.
    w.Lit(" <SectorFlags>")
        .Int(r.sectorFlags[2])
        .Lit("::")
        .Int(r.sectorFlags[0])
        .Lit("::")
        .Int(r.sectorFlags[1])
        .Lit("</SectorFlags>")
        .End();
    w.Lit(" <InRealtime>").Int(r.inRealtime).Lit("</InRealtime>").End();
    w.Lit(" <StartLight>").Int(r.startLight).Lit("</StartLight>").End();
    w.Lit(" <NumRedLights>").Int(r.redLightCount).Lit("</NumRedLights>").End();
    w.Lit(" <PlayerName>").Host(r.playerName).Lit("</PlayerName>").End();
    w.Lit(" <PlrFileName>").Host(r.playerFileName).Lit("</PlrFileName>").End();
    w.Lit(" <DarkCloud>").Real(r.darkCloud, 2).Lit("</DarkCloud>").End();
    w.Lit(" <Raining>").Real(r.raining, 2).Lit("</Raining>").End();
    w.Lit(" <AmbientTemp>").Real(r.ambientTemperature, 1).Lit("</AmbientTemp>").End();
    w.Lit(" <TrackTemp>").Real(r.trackTemperature, 1).Lit("</TrackTemp>").End();
    w.Lit(" <Wind>")
        .Real(r.wind[0], 1)
        .Lit("::")
        .Real(r.wind[1], 1)
        .Lit("::")
        .Real(r.wind[2], 1)
        .Lit("</Wind>")
        .End();
    w.Lit(" <OnPathWetness>").Real(r.onPathWetness, 2).Lit("</OnPathWetness>").End();
    w.Lit(" <OffPathWetness>").Real(r.offPathWetness, 2).Lit("</OffPathWetness>").End();
    w.Lit("</SessionInfo>").End();
    w.Lit("<Slots>").End();
}

// Each element is written whatever its value, so the block has 37 lines for any vehicle.
template <typename Writer>
void WriteSlot(Writer& w, int slotId, const HostVehicleRecord& v) {
    w.Lit("<Slot>").End();
    // slotId is the caller's number for the block; the record's own identifier follows as SlotSID,
    // and the two need not be equal.
    w.Lit(" <SlotID>").Int(slotId).Lit("</SlotID>").End();
    w.Lit(" <SlotSID>").Int(v.slotIdentifier).Lit("</SlotSID>").End();
    w.Lit(" <Place>").Int(v.place).Lit("</Place>").End();
    w.Lit(" <DriverName>").Host(v.driverName).Lit("</DriverName>").End();
    w.Lit(" <VehicleClass>").Host(v.vehicleClass).Lit("</VehicleClass>").End();
    w.Lit(" <VehicleName>").Host(v.vehicleName).Lit("</VehicleName>").End();
    w.Lit(" <Control>").Int(v.control).Lit("</Control>").End();
    w.Lit(" <Laps>").Int(v.laps).Lit("</Laps>").End();
    w.Lit(" <LapStart>").Real(v.lapStartTime, 3).Lit("</LapStart>").End();
    w.Lit(" <LapDist>").Real(v.lapDistance, 1).Lit("</LapDist>").End();
    w.Lit(" <Sector>").Int(v.sector).Lit("</Sector>").End();
    w.Lit(" <CurS1>").Real(v.currentSector1, 3).Lit("</CurS1>").End();
    w.Lit(" <CurS2>").Real(v.currentSector2, 3).Lit("</CurS2>").End();
    w.Lit(" <LastS1>").Real(v.lastSector1, 3).Lit("</LastS1>").End();
    w.Lit(" <LastS2>").Real(v.lastSector2, 3).Lit("</LastS2>").End();
    w.Lit(" <LastS3>").Real(v.lastLapTime, 3).Lit("</LastS3>").End();
    w.Lit(" <LastLap>").Real(v.lastLapTime, 3).Lit("</LastLap>").End();
    w.Lit(" <BestS1>").Real(v.bestSector1, 3).Lit("</BestS1>").End();
    w.Lit(" <BestS2>").Real(v.bestSector2, 3).Lit("</BestS2>").End();
    w.Lit(" <BestS3>").Real(v.bestLapTime, 3).Lit("</BestS3>").End();
    w.Lit(" <BestLap>").Real(v.bestLapTime, 3).Lit("</BestLap>").End();
    w.Lit(" <GapTime>").Real(v.gapTime, 3).Lit("</GapTime>").End();
    w.Lit(" <GapLaps>").Int(v.gapLaps).Lit("</GapLaps>").End();
    w.Lit(" <IntTime>").Real(v.intervalTime, 3).Lit("</IntTime>").End();
    w.Lit(" <IntLaps>").Int(v.intervalLaps).Lit("</IntLaps>").End();
    w.Lit(" <InPits>").Int(v.inPits).Lit("</InPits>").End();
    w.Lit(" <PitState>").Int(v.pitState).Lit("</PitState>").End();
    w.Lit(" <PitGroup>").Host(v.pitGroup).Lit("</PitGroup>").End();
    // Fixed text with no field of the record behind it; without it the block would have 36 lines
    // and the total would no longer fit the formula.
    w.Lit(" <InBox>-1</InBox>").End();
    w.Lit(" <Pitstops>").Int(v.pitStops).Lit("</Pitstops>").End();
    w.Lit(" <Penalties>").Int(v.penalties).Lit("</Penalties>").End();
    w.Lit(" <FinishStatus>").Int(v.finishStatus).Lit("</FinishStatus>").End();
    // Only the third velocity component is used, and fabs drops its sign: -61.25 is written as
    // 61.250, the same as 61.25.
    w.Lit(" <VehicleSpeed>").Real(fabs(v.velocity[2]), 3).Lit("</VehicleSpeed>").End();
    w.Lit(" <PosX>").Real(v.position[0], 3).Lit("</PosX>").End();
    // The third coordinate, not the second: a position of 10, 2, -30 gives PosX 10 and PosY -30,
    // and the 2 is written nowhere.
    w.Lit(" <PosY>").Real(v.position[2], 3).Lit("</PosY>").End();
    w.Lit("</Slot>").End();
}

// Closes the two elements WriteHead left open, the inner one first, so it must follow the last
// WriteSlot. Straight after WriteHead it ends a document of 38 lines with an empty list.
template <typename Writer>
void WriteTail(Writer& w) {
    w.Lit("</Slots>").End();
    w.Lit("</rFactorScoring>").End();
}
