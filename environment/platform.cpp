// The table of platform services in force. Everything here is constant-initialised: the DLL runs no
// static constructors, since its entry point is our own DllMain rather than the C runtime's.
#include "environment/platform.h"

extern const PlatformServices kBackendServices;

namespace {
const PlatformServices* active = &kBackendServices;
} // namespace

const PlatformServices& Platform() noexcept {
    return *active;
}

const PlatformServices& BackendServices() noexcept {
    return kBackendServices;
}

void UsePlatformServices(const PlatformServices* services) noexcept {
    active = services != nullptr ? services : &kBackendServices;
}
