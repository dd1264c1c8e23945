// The demo circuit and its map. The map only has to look like a closed loop to a reader of the
// positions; lap distance, not the map, drives the race.
#include "tools/race_model/track.h"

#include <math.h>

const Track kDemoTrack = {
    "Rivermoor Circuit", 3714.0, 1150.0, 2480.0, 3714.0 - 250.0, 420.0, 80.0 / 3.6, {0.30, 0.37, 0.33},
};

int SectorIndexAt(const Track& track, double lapDistance) {
    if (lapDistance < 0.0) {
        return 2;
    }
    if (lapDistance < track.sector1End) {
        return 0;
    }
    return lapDistance < track.sector2End ? 1 : 2;
}

int HostSectorAt(const Track& track, double lapDistance) {
    static const int kHostNumber[3] = {1, 2, 0};
    return kHostNumber[SectorIndexAt(track, lapDistance)];
}

double SectorLength(const Track& track, int sectorIndex) {
    if (sectorIndex == 0) {
        return track.sector1End;
    }
    return sectorIndex == 1 ? track.sector2End - track.sector1End : track.length - track.sector2End;
}

void TrackPosition(const Track& track, double lapDistance, bool inPitLane, double position[3]) {
    const double kTau = 6.283185307179586;
    double angle = kTau * lapDistance / track.length;
    double radius = track.length / kTau;
    double inset = inPitLane ? 14.0 : 0.0;
    position[0] = (1.35 * radius - inset) * cos(angle) + 0.12 * radius * cos(3.0 * angle);
    position[1] = 4.0 * sin(2.0 * angle);
    position[2] = (0.7 * radius - inset) * sin(angle);
}
