// Runs the race model through an event as race_host.exe does, minus the plugin: the same sessions,
// grids and stream text, update by update, so that tests can watch every state the host would send.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/race_model/race_types.h"

struct EventSettings {
    int cars = 6;
    uint64_t seed = 7;
    double minutes = 3.0;
    int laps = 4;
    bool sessions[kSessionKindCount] = {true, true, true};
    const char* profile = "Player";
};

// What one session left behind when its last update had been sent.
struct SessionRecord {
    SessionKind kind;
    SessionState session;
    std::vector<Car> cars;           // passing times and pit visits dropped: they go with the session
    std::vector<std::string> stream; // every stream line sent, in order, without its "\n"
    std::string startLine, endLine;  // as the race host prints them
};

// Called with the field of every update the host would send, and the stream text it carries.
using UpdateWatcher = std::function<void(const Field& field, const char* streamText)>;

std::vector<SessionRecord> RunEvent(const EventSettings& settings, const UpdateWatcher& watch = nullptr);

// The cars of a session by place, the first first.
std::vector<Car> ByPlace(const std::vector<Car>& cars);

// What print writes about the field, as the race host would show it.
std::string Printed(void (*print)(FILE*, const Field&), const Field& field);
