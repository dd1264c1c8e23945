// The race host's command line: what event to run, how fast, and where the plugin writes.
#pragma once

#include <stdint.h>
#include <stdio.h>

struct Options {
    int cars;
    uint64_t seed;
    bool sessions[3]; // practice, qualifying, race
    double minutes;   // length of practice and qualifying
    int laps;         // length of the race
    double speed;     // session seconds per wall second; 0: as fast as the plugin allows
    double pause;     // wall seconds between sessions, with the session-end documents in place
    const char* workdir;
    const char* dll; // null: InternalsPlugin.dll next to the program or up to two folders above
    bool subfolders;
    const char* profile;
    int32_t hostVersion;
};

enum ParseResult { kParseRun, kParseHelp, kParseError };

// Accepts "--name value" and "--name=value". On kParseError, message says what is wrong.
ParseResult ParseOptions(int argc, char** argv, Options& options, char* message, int messageSize);

void PrintUsage(FILE* out);
