// The bookkeeping of one streak of failures, shared by every kind of streak (the output files', the
// broken host records', the kept document's): a lasting fault is logged once, and the streak ends
// with one line once things work again for a while.
#pragma once

#include <stdint.h>

// How long publishing must work without a failure before a streak of failures is over.
constexpr unsigned long long kQuietMilliseconds = 30000;

// A streak of failures: how many failed since it last worked without a break, which kinds of failure
// were logged already (one bit each), so a lasting fault is logged once, and when the last one failed.
struct FailureStreak {
    uint32_t failedAttempts;
    uint32_t kindsLogged;
    uint64_t lastFailureAt; // platform milliseconds
    bool lastAttemptWorked;
};

// Counts a failure; true when kind (one bit) is the first of its kind in the streak, to be logged.
bool CountFailure(FailureStreak& streak, uint32_t kind);
// Counts a success; true when it ends the streak, since the last failure is kQuietMilliseconds ago.
bool CountSuccess(FailureStreak& streak);
// Whether anything failed since the streak was last summed up.
bool StreakIsOpen(const FailureStreak& streak);
// "attempt" or "attempts", as count asks.
const char* AttemptsWord(uint32_t count);
// Sums up an open streak in the log, "works again" when worked, else "still fails", and starts a
// new one; what is published (noun) and where (path) name it.
void SumUpStreak(FailureStreak& streak, const char* noun, const char* path, bool worked);
