// The fake platform's services: plain functions, as the table holds them, that reach the state of
// the one fake in force.
#include "tests/native/support/fake_platform.h"

#include <stdint.h>
#include <string.h>

namespace {

// Release records each pointer with push_back, which allocates only when the vector's capacity is
// used up. ForgetRequests clears the vector but leaves its capacity, so the room is there again
// after it.
constexpr size_t kReleasesWithoutGrowing = 64; // Release is noexcept: no allocation there in practice

// Without a separator find_last_of answers npos, and npos + 1 wraps to 0, so the whole text comes
// back. "C:\logs/a.txt" gives "a.txt": the last separator of either kind counts.
std::string FileName(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

} // namespace

FakePlatform* FakePlatform::current_ = nullptr;

// The table begins as a copy of the backend's, and six entries are replaced here. localTime,
// currentDirectory, memoryReadable and textLength stay the backend's until the matching setter
// swaps them in.
FakePlatform::FakePlatform() : services(BackendServices()) {
    if (current_ != nullptr) {
        throw std::logic_error("a FakePlatform is already in force");
    }
    // Set before the table goes in force, because the static services find their state only
    // through this pointer.
    current_ = this;
    released_.reserve(kReleasesWithoutGrowing);
    services.createTemporary = CreateTemporary;
    services.openForAppending = OpenForAppending;
    services.profileInt = ProfileInt;
    services.milliseconds = Milliseconds;
    services.allocate = Allocate;
    services.release = Release;
    UsePlatformServices(&services);
}

FakePlatform::~FakePlatform() {
    // The backend's table returns first, so the fake's services are out of force before current_
    // becomes null.
    UsePlatformServices(nullptr);
    current_ = nullptr;
}

void FakePlatform::SetClock(const LocalTimeFields& now) {
    clock_ = now;
    services.localTime = LocalTime;
}

void FakePlatform::SetWorkingDirectory(const std::string& directory) {
    workingDirectory_ = directory;
    services.currentDirectory = CurrentDirectory;
}

void FakePlatform::FailOpening(const std::string& nameOrPath, int times) {
    failingName_ = nameOrPath;
    failuresLeft_ = times;
}

unsigned long long FakePlatform::Milliseconds() {
    return Current().milliseconds_;
}

void FakePlatform::MakeUnreadable(const void* start, size_t size) {
    unreadableStart_ = static_cast<const char*>(start);
    unreadableSize_ = size;
    services.memoryReadable = MemoryReadable;
    services.textLength = TextLength;
}

void FakePlatform::RefuseMemory() {
    refuseMemory_ = true;
}

void FakePlatform::ForgetRequests() {
    failingName_.clear();
    failuresLeft_ = 0;
    openedForWriting_.clear();
    lookups_.clear();
    allocations_ = 0;
    released_.clear();
}

FakePlatform& FakePlatform::Current() {
    if (current_ == nullptr) {
        throw std::logic_error("a fake service called with no FakePlatform in force");
    }
    return *current_;
}

// Matches a path against the pending failure and uses up one of its times, so it must be called
// just once for each opening.
bool FakePlatform::ShouldFailOpening(const std::string& path) {
    if (failingName_.empty() || failuresLeft_ == 0) {
        return false;
    }
    // A failing name "a.xml" matches "out/a.xml" and "b/a.xml". A failing "out/a.xml" matches only
    // that exact text, not "/tmp/out/a.xml".
    bool isName = failingName_.find_first_of("\\/") == std::string::npos;
    if ((isName ? FileName(path) : path) != failingName_) {
        return false;
    }
    // With times = 2 the count goes 2, 1, 0 and the third opening passes. kEveryTime is -1, which
    // is never counted down, so it never runs out.
    if (failuresLeft_ > 0) {
        --failuresLeft_;
    }
    return true;
}

void FakePlatform::LocalTime(LocalTimeFields* out) {
    *out = Current().clock_;
}

int FakePlatform::CurrentDirectory(char* buffer, unsigned long capacity) {
    const std::string& directory = Current().workingDirectory_;
    // The terminating zero needs a byte too: a directory of 3 characters fits a capacity of 4, but
    // not of 3.
    if (directory.empty() || directory.size() >= capacity) {
        return 0;
    }
    memcpy(buffer, directory.c_str(), directory.size() + 1);
    return 1;
}

FileOutcome FakePlatform::CreateTemporary(const char* path, PlatformFile* file) {
    FakePlatform& fake = Current();
    // Counted before the failure is decided, so an attempt that throws is in the count as well.
    ++fake.openedForWriting_[FileName(path)];
    if (fake.ShouldFailOpening(path)) {
        throw InjectedFault();
    }
    return BackendServices().createTemporary(path, file);
}

FileOutcome FakePlatform::OpenForAppending(const char* path, int createMissing, PlatformFile* file,
                                           unsigned long long* size) {
    if (Current().ShouldFailOpening(path)) {
        throw InjectedFault();
    }
    return BackendServices().openForAppending(path, createMissing, file, size);
}

int FakePlatform::ProfileInt(const char* section, const char* key, int defaultValue, const char* iniPath) {
    Current().lookups_.push_back({section, key, defaultValue, iniPath});
    return BackendServices().profileInt(section, key, defaultValue, iniPath);
}

void* FakePlatform::Allocate(size_t size) noexcept {
    FakePlatform* fake = current_;
    // A refused request counts like a granted one.
    ++fake->allocations_;
    return fake->refuseMemory_ ? nullptr : BackendServices().allocate(size);
}

void FakePlatform::Release(void* memory) noexcept {
    // The address is noted before the memory goes back. Entries of released_ serve for comparing
    // only and must not be dereferenced.
    current_->released_.push_back(memory);
    BackendServices().release(memory);
}

// Two half-open ranges overlap when each starts before the other ends. With 100 to 110 unreadable,
// 4 bytes from 96 end at 100 and pass, while 5 bytes touch byte 100 and do not. The comparison is
// on integers because ordering pointers into different objects is unspecified.
bool FakePlatform::IsUnreadable(const void* start, size_t size) const {
    uintptr_t from = reinterpret_cast<uintptr_t>(start);
    uintptr_t unreadable = reinterpret_cast<uintptr_t>(unreadableStart_);
    return from < unreadable + unreadableSize_ && unreadable < from + size;
}

int FakePlatform::MemoryReadable(const void* start, size_t size) {
    return Current().IsUnreadable(start, size) ? 0 : BackendServices().memoryReadable(start, size);
}

int FakePlatform::TextLength(const char* text, size_t* length) {
    const FakePlatform& fake = Current();
    for (const char* at = text;; ++at) {
        // Each byte is checked before it is read, so a text whose zero lies just before the
        // unreadable block still gets its length. On failure *length is left as it was.
        if (fake.IsUnreadable(at, 1)) {
            return 0;
        }
        if (*at == '\0') {
            *length = static_cast<size_t>(at - text);
            return 1;
        }
    }
}
