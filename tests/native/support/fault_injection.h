// Puts a modified table of platform services in force for one scope, so that a service fails on
// demand (returns failure or throws) without touching the code under test.
#pragma once

#include <stdexcept>

#include "environment/platform.h"

class ScopedPlatform {
public:
    ScopedPlatform() : services(BackendServices()) { UsePlatformServices(&services); }
    ~ScopedPlatform() { UsePlatformServices(nullptr); }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

    // Edit entries freely; the table is in force until the scope ends.
    PlatformServices services;
};

struct InjectedFault : std::runtime_error {
    InjectedFault() : std::runtime_error("injected fault") {}
};
