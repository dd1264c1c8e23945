// A stand-in for the platform services during one test. It starts from the backend's own table, so
// every service works as in the plugin until the test fakes it, records what the code under test
// asked of it, and puts the backend's table back when it goes. One lives at a time.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "environment/platform.h"

struct InjectedFault : std::runtime_error {
    InjectedFault() : std::runtime_error("injected fault") {}
};

struct ProfileLookup {
    std::string section;
    std::string key;
    int defaultValue;
    std::string path;
};

class FakePlatform {
public:
    static constexpr int kEveryTime = -1;

    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // The table in force while the fake lives. A test may still replace any entry for a one-off fault.
    PlatformServices services;

    // localTime answers this time from now on.
    void SetClock(const LocalTimeFields& now);
    // currentDirectory answers this text from now on; as the system does, an empty text or one that
    // does not fit fails and leaves the buffer unchanged.
    void SetWorkingDirectory(const std::string& directory);
    // Opening the file throws InjectedFault the next `times` times, in any mode: a name without
    // folders stands for that file in any folder, a path only for itself. Replaces an earlier one.
    void FailOpening(const std::string& nameOrPath, int times = kEveryTime);
    // memoryReadable and textLength answer as for memory that cannot be read wherever they would
    // touch a byte from start to start + size, as the Windows backend does for a page without access.
    void MakeUnreadable(const void* start, size_t size);
    // allocate answers null from now on.
    void RefuseMemory();
    // milliseconds answers a clock of the fake's own, which stands still until this moves it on.
    void PassTime(unsigned long long milliseconds) { milliseconds_ += milliseconds; }

    // What the code under test asked for since the fake began or since ForgetRequests.
    // Temporary files created for writing, by name without folders, with how often.
    const std::map<std::string, int>& openedForWriting() const { return openedForWriting_; }
    const std::vector<ProfileLookup>& lookups() const { return lookups_; }
    int allocations() const { return allocations_; }
    const std::vector<void*>& released() const { return released_; }

    // Forgets what was recorded and any failure still pending; clock, directory and memory stay.
    void ForgetRequests();

private:
    static FakePlatform& Current();
    static void LocalTime(LocalTimeFields* out);
    static int CurrentDirectory(char* buffer, unsigned long capacity);
    static FileOutcome CreateTemporary(const char* path, PlatformFile* file);
    static FileOutcome OpenForAppending(const char* path, int createMissing, PlatformFile* file,
                                        unsigned long long* size);
    static int ProfileInt(const char* section, const char* key, int defaultValue, const char* iniPath);
    static unsigned long long Milliseconds();
    static void* Allocate(size_t size) noexcept;
    static void Release(void* memory) noexcept;
    static int MemoryReadable(const void* start, size_t size);
    static int TextLength(const char* text, size_t* length);

    bool ShouldFailOpening(const std::string& path);
    bool IsUnreadable(const void* start, size_t size) const;

    static FakePlatform* current_;

    LocalTimeFields clock_ = {2024, 1, 2, 3, 4, 5}; // a real time: the documents made under the fake validate
    std::string workingDirectory_;
    std::string failingName_;
    int failuresLeft_ = 0;
    bool refuseMemory_ = false;
    const void* unreadableStart_ = nullptr;
    size_t unreadableSize_ = 0;
    unsigned long long milliseconds_ = 0;
    std::map<std::string, int> openedForWriting_;
    std::vector<ProfileLookup> lookups_;
    int allocations_ = 0;
    std::vector<void*> released_;
};
