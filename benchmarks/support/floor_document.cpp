// The document line by line as the plugin writes it, each value appended in place. Numbers go
// through the floor's own text (checked against the plugin's); host texts through the plugin's
// conversion, since that defines their bytes.
#include "benchmarks/support/floor_document.h"

#include <math.h>
#include <string.h>

#include "benchmarks/support/floor_numbers.h"
#include "publish/xml_text.h"

namespace {

// Builds the document left to right; every piece is copied once, straight to its place.
class Writer {
public:
    Writer(char* out, const char* lineEnd)
        : out_(out), start_(out), lineEnd_(lineEnd), lineEndLength_(strlen(lineEnd)) {}

    template <size_t N>
    Writer& Lit(const char (&text)[N]) {
        memcpy(out_, text, N - 1);
        out_ += N - 1;
        return *this;
    }

    Writer& Str(const char* text) {
        size_t length = strlen(text);
        memcpy(out_, text, length);
        out_ += length;
        return *this;
    }

    Writer& Int(long value) {
        char digits[24];
        int count = 0;
        unsigned long magnitude =
            value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) {
            *out_++ = '-';
        }
        while (count > 0) {
            *out_++ = digits[--count];
        }
        return *this;
    }

    Writer& Real(double value, int decimals) {
        out_ = FloorFixedPoint(out_, value, decimals);
        return *this;
    }

    template <size_t N>
    Writer& Host(const char (&field)[N]) {
        out_ = AppendXmlFromHostText(out_, field, N);
        return *this;
    }

    Writer& End() {
        memcpy(out_, lineEnd_, lineEndLength_);
        out_ += lineEndLength_;
        return *this;
    }

    size_t Length() const { return static_cast<size_t>(out_ - start_); }

private:
    char* out_;
    char* start_;
    const char* lineEnd_;
    size_t lineEndLength_;
};

void WriteHead(Writer& w, const HostScoringRecord& r, const DocumentConstants& c) {
    w.Lit("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").End();
    w.Lit("<?xml-stylesheet type=\"text/xsl\" href=\"CurrentScoring.xsl\"?>").End();
    w.Lit("<rFactorScoring>").End();
    w.End();
    w.Lit("<SessionInfo>").End();
    w.Lit(" <rFactorID>2</rFactorID>").End();
    w.Lit(" <rFactorVersion>").Str(c.hostVersion).Lit("</rFactorVersion>").End();
    w.Lit(" <PluginVersion>").Str(c.pluginVersion).Lit("</PluginVersion>").End();
    w.Lit(" <ServerStart>").Str(c.serverStart).Lit("</ServerStart>").End();
    w.Lit(" <ServerState>2</ServerState>").End();
    w.Lit(" <SessionStart>").Str(c.sessionStart).Lit("</SessionStart>").End();
    w.Lit(" <SessionID>").Int(r.sessionNumber).Lit("</SessionID>").End();
    w.Lit(" <SessionState>").Int(r.sessionState).Lit("</SessionState>").End();
    w.Lit(" <SessionTime>").Real(r.sessionTime, 1).Lit("</SessionTime>").End();
    w.Lit(" <SessionEnd>").Real(r.sessionEndTime, 1).Lit("</SessionEnd>").End();
    w.Lit(" <MaxLaps>").Int(r.maximumLaps).Lit("</MaxLaps>").End();
    w.Lit(" <TrackName>").Host(r.trackName).Lit("</TrackName>").End();
    w.Lit(" <TrackLength>").Real(r.trackLength, 1).Lit("</TrackLength>").End();
    w.Lit(" <NumVehicles>").Int(r.vehicleCount).Lit("</NumVehicles>").End();
    w.Lit(" <InGameStart>").Str(c.inGameStart).Lit("</InGameStart>").End();
    w.Lit(" <YellowFlagState>").Int(r.yellowFlagState).Lit("</YellowFlagState>").End();
    w.Lit(" <SectorFlags>")
        .Int(r.sectorFlags[2])
        .Lit("::")
        .Int(r.sectorFlags[0])
        .Lit("::")
        .Int(r.sectorFlags[1]);
    w.Lit("</SectorFlags>").End();
    w.Lit(" <InRealtime>").Int(r.inRealtime).Lit("</InRealtime>").End();
    w.Lit(" <StartLight>").Int(r.startLight).Lit("</StartLight>").End();
    w.Lit(" <NumRedLights>").Int(r.redLightCount).Lit("</NumRedLights>").End();
    w.Lit(" <PlayerName>").Host(r.playerName).Lit("</PlayerName>").End();
    w.Lit(" <PlrFileName>").Host(r.playerFileName).Lit("</PlrFileName>").End();
    w.Lit(" <DarkCloud>").Real(r.darkCloud, 2).Lit("</DarkCloud>").End();
    w.Lit(" <Raining>").Real(r.raining, 2).Lit("</Raining>").End();
    w.Lit(" <AmbientTemp>").Real(r.ambientTemperature, 1).Lit("</AmbientTemp>").End();
    w.Lit(" <TrackTemp>").Real(r.trackTemperature, 1).Lit("</TrackTemp>").End();
    w.Lit(" <Wind>").Real(r.wind[0], 1).Lit("::").Real(r.wind[1], 1).Lit("::").Real(r.wind[2], 1);
    w.Lit("</Wind>").End();
    w.Lit(" <OnPathWetness>").Real(r.onPathWetness, 2).Lit("</OnPathWetness>").End();
    w.Lit(" <OffPathWetness>").Real(r.offPathWetness, 2).Lit("</OffPathWetness>").End();
    w.Lit("</SessionInfo>").End();
    w.Lit("<Slots>").End();
}

void WriteSlot(Writer& w, int slotId, const HostVehicleRecord& v) {
    w.Lit("<Slot>").End();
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
    w.Lit(" <InBox>-1</InBox>").End();
    w.Lit(" <Pitstops>").Int(v.pitStops).Lit("</Pitstops>").End();
    w.Lit(" <Penalties>").Int(v.penalties).Lit("</Penalties>").End();
    w.Lit(" <FinishStatus>").Int(v.finishStatus).Lit("</FinishStatus>").End();
    w.Lit(" <VehicleSpeed>").Real(fabs(v.velocity[2]), 3).Lit("</VehicleSpeed>").End();
    w.Lit(" <PosX>").Real(v.position[0], 3).Lit("</PosX>").End();
    w.Lit(" <PosY>").Real(v.position[2], 3).Lit("</PosY>").End();
    w.Lit("</Slot>").End();
}

// Copies the text between "<tag>" and "</" into value; false when the tag is missing or too long.
bool ReadElement(const char* document, const char* tag, char* value, size_t capacity) {
    const char* start = strstr(document, tag);
    if (start == nullptr) {
        return false;
    }
    start += strlen(tag);
    const char* end = strstr(start, "</");
    if (end == nullptr || static_cast<size_t>(end - start) >= capacity) {
        return false;
    }
    memcpy(value, start, static_cast<size_t>(end - start));
    value[end - start] = '\0';
    return true;
}

} // namespace

bool ReadDocumentConstants(const char* document, DocumentConstants& c) {
    return ReadElement(document, "<rFactorVersion>", c.hostVersion, sizeof c.hostVersion) &&
           ReadElement(document, "<PluginVersion>", c.pluginVersion, sizeof c.pluginVersion) &&
           ReadElement(document, "<ServerStart>", c.serverStart, sizeof c.serverStart) &&
           ReadElement(document, "<SessionStart>", c.sessionStart, sizeof c.sessionStart);
}

size_t ScoringDocumentCapacity(int cars) {
    // A line holds at most one host text (5 bytes per byte) or three numbers of 320 characters.
    constexpr size_t kHead = 40 * 1100;
    constexpr size_t kSlot = 37 * 1100;
    return kHead + kSlot * static_cast<size_t>(cars < 0 ? 0 : cars);
}

size_t FormatScoringDocument(char* out, const HostScoringRecord& record, const DocumentConstants& constants,
                             const char* lineEnd) {
    Writer w(out, lineEnd);
    WriteHead(w, record, constants);
    for (int32_t i = 0; i < record.vehicleCount; ++i) {
        WriteSlot(w, i, record.vehicles[i]);
    }
    w.Lit("</Slots>").End();
    w.Lit("</rFactorScoring>").End();
    return w.Length();
}
