// The points one session gives, for the overall standings or for one class: places from the
// session kind's table, the bonuses, the deductions the stewards decided.
#pragma once

#include "tools/league/session_result.h"

#include <string>
#include <vector>

namespace league {

struct CarPoints {
    const SessionCar* car = nullptr;
    const Entry* entry = nullptr; // nullptr: an unmatched driver, who takes a place and scores nothing
    int place = 0;                // in the scored group (overall, or the class)
    bool classified = false;      // not disqualified and, in a race, the minimum distance driven
    int placePoints = 0;
    int bonus = 0; // pole (qualifying), fastest lap, laps led, most laps led (race)
    int lapsLed = 0;
    int deducted = 0; // the stewards' points deductions in this session
};

// The session's cars of the group, in the session's order (after the decisions), with their points.
// `className` empty scores everyone; otherwise only the entries in that class at this round, placed
// among themselves. The minimum distance is a share of the laps of the session's winner overall.
std::vector<CarPoints> ScoreSession(const SessionResult& session, int round, const std::string& className,
                                    const LeagueFile& file);

} // namespace league
