// The one flag of the copy's role, below both the log and the folder lock.
#include "environment/publishing_role.h"

namespace {

bool standingAside = false;

} // namespace

bool StandsAside() {
    return standingAside;
}

void SetStandingAside(bool standing) {
    standingAside = standing;
}

void ResetPublishingRole() {
    standingAside = false;
}
