// The circuit of the synthetic race: its length, timing lines and pit lane, and where on the map a
// lap distance lies. Distances are metres along the lap from the start/finish line.
#pragma once

struct Track {
    const char* name;
    double length;
    double sector1End;
    double sector2End;
    double pitEntry;     // before the line: the pit lane runs along the main straight
    double pitExit;      // after the line and after every pit box
    double pitSpeed;     // metres per second
    double timeShare[3]; // each sector's part of a lap's time
};

extern const Track kDemoTrack;

// The host's sector numbering: 1, 2, then 0 for the last sector (also behind the line on the grid).
int HostSectorAt(const Track& track, double lapDistance);

// 0, 1 or 2 for the first, second or last sector.
int SectorIndexAt(const Track& track, double lapDistance);

double SectorLength(const Track& track, int sectorIndex);

// World position (x, height, z) of a car; the pit lane lies a few metres inside the track.
void TrackPosition(const Track& track, double lapDistance, bool inPitLane, double position[3]);
