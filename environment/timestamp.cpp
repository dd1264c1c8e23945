// Forms the 19-character timestamp text from the platform's local clock.
#include "environment/timestamp.h"

#include "environment/platform.h"
#include "environment/text_format.h"

void FormatTimestamp(char (&destination)[kTimeTextCapacity]) {
    try {
        LocalTimeFields now;
        Platform().localTime(&now);
        FormatText(destination, "%04d-%02d-%02d-%02d-%02d-%02d", now.year, now.month, now.day, now.hour,
                   now.minute, now.second);
    } catch (...) {
        // A time that cannot be had leaves the previous text; the caller goes on as if written.
    }
}
