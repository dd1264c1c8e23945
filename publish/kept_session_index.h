// The index of the "Sessions" folder, "SessionIndex.xml": one element per kept session, remade from
// the folder itself at each session end (nothing of it is held across loads), and the folder's bound,
// [Sessions] Keep and MaxMegabytes, which removes the oldest sessions the index listed.
#pragma once

constexpr char kSessionIndexName[] = "SessionIndex.xml";

// The most kept sessions the folder is read for (and so the highest Keep that counts): the listing is
// a static table, and 1000 sessions are five seasons of a league's busiest evenings.
constexpr int kMostKeptSessions = 1000;

// Lists folder, removes the temporaries a keeping left (a kill, a failure), removes the oldest
// sessions beyond keep or beyond maxMegabytes (only those the earlier index lists, logged in one
// line), and writes the index of what remains whole, put in place in one step. Failures are logged
// once a streak.
void RemakeSessionIndex(const char* folder, int keep, int maxMegabytes);

// At shut-down: a streak of failures still open is summed up in one line.
void EndSessionIndexStreak();

void ResetSessionIndex();
