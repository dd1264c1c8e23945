// The C runtimes disagree on non-finite values ("nan", "-nan", "inf", "nan(ind)"), so those are ours.
#include "publish/real_text.h"

#include <math.h>
#include <stdio.h>

RealText FixedPoint(double value, int decimals) {
    RealText result;
    if (isnan(value)) {
        snprintf(result.text, sizeof result.text, "NaN");
    } else if (isinf(value)) {
        snprintf(result.text, sizeof result.text, "%s", value < 0 ? "-INF" : "INF");
    } else {
        snprintf(result.text, sizeof result.text, "%.*f", decimals, value);
    }
    return result;
}
