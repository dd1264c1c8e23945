// What the synthetic race knows about the session and each car: plain data shared by the race
// model, the running order and the record writer. Times are session seconds; kNoTime (-1) marks a
// time not set yet, as the host marks it.
#pragma once

#include <stdint.h>

#include "tools/race_model/random_source.h"
#include "tools/race_model/track.h"

constexpr double kNoTime = -1.0;
constexpr double kUpdateInterval = 0.2; // the host's five scoring updates per second of session time

enum SessionKind { kPractice = 0, kQualifying = 1, kRace = 2 };
constexpr int kSessionKindCount = 3;

// The host's game phases, as far as this race uses them.
enum GamePhase : uint8_t {
    kPhaseGridWalk = 2,
    kPhaseCountdown = 4,
    kPhaseGreen = 5,
    kPhaseFullCourseYellow = 6,
    kPhaseOver = 8,
};

// The host's full-course yellow states.
enum YellowState : int8_t {
    kYellowNone = 0,
    kYellowPending = 1,
    kYellowPitsClosed = 2,
    kYellowPitsOpen = 4,
    kYellowLastLap = 5,
    kYellowResume = 6,
};

enum PitState : uint8_t { kPitNone = 0, kPitRequest = 1, kPitEntering = 2, kPitStopped = 3, kPitExiting = 4 };

enum FinishStatus : int8_t { kFinishNone = 0, kFinished = 1, kFinishDnf = 2 };

enum Activity {
    kOnGrid, // race: behind the line until the start
    kOnTrack,
    kPitLaneIn,    // between pit entry and the line
    kPitLaneToBox, // past the line, heading for the box
    kInPitBox,     // stationary: a stop, or the garage in practice and qualifying
    kLeavingPits,  // from the box to the pit exit
    kStopped,      // finished or retired: the car no longer moves
};

// Who and what a car is; set once for the whole event.
struct CarEntry {
    int32_t id;
    char driver[32];
    char vehicle[64];
    char vehicleClass[32];
    char pitGroup[32];
    double boxDistance;
    double pace; // a clean lap in the dry, seconds
    bool player;
};

// One visit to the pit lane: the lap it began on (the in-lap, from 1) and when the car entered the
// lane, stopped in its box, left the box and left the lane; kNoTime for what it did not do (a run
// from the garage has no entry, a car that took the flag in the lane no stop).
struct PitVisit {
    int lap;
    double entered, stopped, left, exited;
};

// Where a car is and what it has done in the current session.
struct CarState {
    int laps;
    double lapDistance;
    int sector;
    double lapStart;
    double curS1, curS2; // cumulative from the line, as the host gives them
    double lastS1, lastS2, lastLap;
    double bestS1, bestS2, bestLap; // the splits of the best lap
    int bestLapNumber;              // the lap the best lap was, from 1; 0 while there is none
    int pitStops;
    int place;
    uint8_t pitState;
    bool inPits;
    int8_t finish;
    double finishTime;
    double gapTime, intervalTime;
    int gapLaps, intervalLaps;
    Activity activity;
    double resumeTime; // when a stationary car leaves its box; kNoTime: it stays
    double stallUntil; // a spin or a slow start holds the car until then
    double sectorSpeed[3];
    double speed;
    bool outLap; // the lap began in the pits and is not timed for the best lap
    bool pitRequested;
    int lapsLeftInRun; // practice and qualifying: line crossings until the in-lap
    int nextStopLap;   // race: the lap on which the car comes in, or -1
    int lapsOnTyres;
    double incidentAt; // lap distance of this lap's incident, or -1
    // Race: the time the car crossed each timing line, three a lap from the start line on; the
    // leader's give every gap.
    double* passTimes;
    int passCount;
    int passCapacity;
    // Every visit to the pit lane or the garage in this session (tools/race_model/lap_record.h).
    PitVisit* pitVisits;
    int pitVisitCount;
    int pitVisitCapacity;
    Random random;
};

struct Car {
    CarEntry entry;
    CarState state;
};

struct SessionState {
    SessionKind kind;
    int32_t number;
    int updateIndex;
    double time;
    double endTime;
    int32_t maxLaps;
    uint8_t phase;
    int8_t yellow;
    int8_t sectorFlags[3];
    double sectorYellowUntil[3];
    uint8_t startLight;
    uint8_t redLights;
    double greenTime; // race: the moment the lights go out
    bool checkered;
    double checkeredTime;
    double allDoneTime;
    bool fullCourseYellowUsed;
    double yellowStart;
    double yellowLength;
    int leaderIndex;
    Random random;
};

struct Weather {
    double darkCloud;
    double raining;
    double ambientTemperature;
    double trackTemperature;
    double wind[3];
    double onPathWetness;
    double offPathWetness;
    double cloudTrend;
    Random random;
};

struct StreamText;

// Everything one session step works on.
struct Field {
    SessionState session;
    Weather* weather;
    Car* cars;
    int carCount;
    const Track* track;
    StreamText* stream;
};
