// Counting a streak's failures and successes by the platform's clock.
#include "publish/failure_streak.h"

#include "environment/event_log.h"
#include "environment/platform.h"

bool CountFailure(FailureStreak& streak, uint32_t kind) {
    ++streak.failedAttempts;
    streak.lastFailureAt = Platform().milliseconds();
    streak.lastAttemptWorked = false;
    // The count and time are updated before this test, so a repeated kind stays out of the log yet
    // still restarts the quiet time.
    if ((streak.kindsLogged & kind) != 0) {
        return false;
    }
    streak.kindsLogged |= kind;
    return true;
}

// After a failure at 10000 ms, a success at 39999 returns false and one at 40000 true. Even then
// the streak is not cleared here, because the caller still reads failedAttempts for its log line
// before resetting it.
bool CountSuccess(FailureStreak& streak) {
    if (!StreakIsOpen(streak)) {
        return false;
    }
    streak.lastAttemptWorked = true;
    // Within the quiet time the streak goes on: a failure may come again.
    return Platform().milliseconds() - streak.lastFailureAt >= kQuietMilliseconds;
}

bool StreakIsOpen(const FailureStreak& streak) {
    // NoteDroppedText sets a bit in kindsLogged without counting an attempt, so failedAttempts
    // alone would miss such a streak.
    return streak.failedAttempts != 0 || streak.kindsLogged != 0;
}

const char* AttemptsWord(uint32_t count) {
    return count == 1 ? "attempt" : "attempts";
}

void SumUpStreak(FailureStreak& streak, const char* noun, const char* path, bool worked) {
    if (!StreakIsOpen(streak)) {
        return;
    }
    const char* attempts = AttemptsWord(streak.failedAttempts);
    if (worked) {
        Log("Publishing %s '%s' works again; %u %s failed before.", noun, path, streak.failedAttempts,
            attempts);
    } else {
        Log("Publishing %s '%s' still fails; %u %s failed so far.", noun, path, streak.failedAttempts,
            attempts);
    }
    streak = FailureStreak{};
}
