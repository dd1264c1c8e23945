// The start follows the host's lights: a short grid walk, the red lights coming on one a second,
// a random hold, then green. The full-course yellow runs the host's sequence of states from
// pending through pits closed and open to the last lap and the resume.
#include "tools/race_model/race_control.h"

#include "tools/race_model/result_stream_text.h"

namespace {

// Moves the session-wide state on by one update, given the time at which the step ends. The start
// procedure tells the caller from when the cars may move. The timed flag and the full-course
// yellow are settled before the cars move, because lap completion and speed depend on them; the
// sector flags come afterwards, so that they show yellows from incidents in the same step. Flag
// lines are written only when a state changes.
constexpr double kGridWalkEnd = 3.0;
constexpr uint8_t kRedLights = 5;

void ReleaseGrid(Field& field, double green) {
    for (int i = 0; i < field.carCount; ++i) {
        CarState& state = field.cars[i].state;
        // The reaction time is an ordinary stall, so AdvanceCar holds the car with no case of its
        // own for the start.
        state.stallUntil = green + Uniform(state.random, 0.2, 0.9); // reaction to the lights
    }
}

// Depends on the elapsed time alone. For a length of 90 s: pending to 8, pits closed to 30, open
// to 60, last lap to 82, resume to 90, then none.
int8_t YellowStateAt(const SessionState& session, double t) {
    double elapsed = t - session.yellowStart;
    double length = session.yellowLength;
    if (elapsed < 8.0) {
        return kYellowPending;
    }
    if (elapsed < 30.0) {
        return kYellowPitsClosed;
    }
    if (elapsed < length - 30.0) {
        return kYellowPitsOpen;
    }
    if (elapsed < length - 8.0) {
        return kYellowLastLap;
    }
    return elapsed < length ? kYellowResume : kYellowNone;
}

} // namespace

double RunStartProcedure(Field& field, double from, double t) {
    SessionState& session = field.session;
    // Once a step has ended at or after the green, the next one begins there and returns here, so
    // the grid is released once.
    if (session.kind != kRace || session.greenTime <= from) {
        return from;
    }
    session.redLights = kRedLights;
    if (t < kGridWalkEnd) {
        session.phase = kPhaseGridWalk;
        return t;
    }
    if (t < session.greenTime) {
        session.phase = kPhaseCountdown;
        // At 5.2 s the sum is 2 + 1 = 3 lights; all five are on from 7 s and stay on until the
        // green.
        int lit = static_cast<int>(t - kGridWalkEnd) + 1;
        session.startLight = static_cast<uint8_t>(lit < kRedLights ? lit : kRedLights);
        return t;
    }
    session.phase = kPhaseGreen;
    session.startLight = kRedLights + 1;
    ReleaseGrid(field, session.greenTime);
    AddFlagLine(*field.stream, session.greenTime, "Green flag");
    // The exact green, not the end of the step, so cars get only the part of the step after it.
    return session.greenTime;
}

void FlagTimedSession(Field& field, double t) {
    SessionState& session = field.session;
    if (session.kind == kRace || session.checkered || t < session.endTime) {
        return;
    }
    session.checkered = true;
    // The end time rather than t: a car that crossed the line earlier in this step has not taken
    // the flag and drives another lap.
    session.checkeredTime = session.endTime;
    session.phase = kPhaseOver;
    AddFlagLine(*field.stream, session.endTime, "Checkered flag");
    for (int i = 0; i < field.carCount; ++i) {
        CarState& state = field.cars[i].state;
        // Cars still out keep going until they reach the line or their box.
        if (state.activity == kInPitBox) {
            state.finish = kFinished;
            state.finishTime = session.endTime;
            state.activity = kStopped;
        }
    }
}

void RunFullCourseYellow(Field& field, double t) {
    SessionState& session = field.session;
    if (session.yellow == kYellowNone) {
        return;
    }
    int8_t next = YellowStateAt(session, t);
    if (next == session.yellow) {
        return;
    }
    session.yellow = next;
    if (next == kYellowNone) {
        session.phase = kPhaseGreen;
        AddFlagLine(*field.stream, t, "Green flag, racing resumes");
    }
}

void RunSectorFlags(Field& field, double t) {
    SessionState& session = field.session;
    for (int sector = 0; sector < 3; ++sector) {
        int8_t flag = session.sectorYellowUntil[sector] > t ? 1 : 0;
        if (flag != session.sectorFlags[sector]) {
            session.sectorFlags[sector] = flag;
            AddSectorLine(*field.stream, t, sector + 1, flag != 0);
        }
    }
}

void RunChat(Field& field, double t) {
    static const char* const kMessages[] = {"gl hf", "nice move", "watch the kerbs in sector 2",
                                            "blue flag please", "gg"};
    SessionState& session = field.session;
    // Scaled by the update interval, so the average is one message per 150 s however often this
    // runs.
    if (!Chance(session.random, kUpdateInterval / 150.0)) {
        return;
    }
    const Car& speaker = field.cars[UniformInt(session.random, 0, field.carCount - 1)];
    int message = UniformInt(session.random, 0, static_cast<int>(sizeof kMessages / sizeof kMessages[0]) - 1);
    AddChatLine(*field.stream, t, speaker.entry.driver, kMessages[message]);
}

// A car waiting in its box is not done; in timed sessions the flag is what stops it.
bool AllCarsDone(const Field& field) {
    for (int i = 0; i < field.carCount; ++i) {
        if (field.cars[i].state.activity != kStopped) {
            return false;
        }
    }
    return true;
}
