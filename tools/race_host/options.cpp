// Every value is checked in full (no trailing characters, no silent clamping), and a wrong one is
// refused with the range it should lie in.
#include "tools/race_host/options.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "tools/race_model/entry_list.h"

namespace {

// Where the reason for refusing a command line goes.
struct MessageBuffer {
    char* text;
    // Size of the whole buffer with its terminator; snprintf cuts a longer message to fit.
    int size;
};

// The result is always false, so a setter can return it directly or write "ok || Refuse(...)".
bool Refuse(MessageBuffer reply, const char* what, const char* value) {
    snprintf(reply.text, static_cast<size_t>(reply.size), "%s (got \"%s\")", what, value);
    return false;
}

bool ReadWholeNumber(const char* text, long long low, long long high, long long* out) {
    char* end = nullptr;
    // strtoll sets errno only on overflow and never clears it, so an old ERANGE would refuse a
    // good number.
    errno = 0;
    long long value = strtoll(text, &end, 10);
    *out = value;
    // "12x" fails because end stops at the x. An empty text leaves end on the terminator too, so
    // it needs the first test.
    return *text != '\0' && *end == '\0' && errno == 0 && value >= low && value <= high;
}

bool ReadNumber(const char* text, double low, double high, double* out) {
    char* end = nullptr;
    double value = strtod(text, &end);
    *out = value;
    // Overflow needs no errno here: "1e999" becomes infinity and exceeds high, and a NaN fails
    // both comparisons.
    return *text != '\0' && *end == '\0' && value >= low && value <= high;
}

bool SetCars(Options& o, const char* v, MessageBuffer r) {
    long long cars = 0;
    // The 128 in the message is written out by hand and has to follow kMostCars.
    if (!ReadWholeNumber(v, 1, kMostCars, &cars)) {
        return Refuse(r, "--cars takes a whole number from 1 to 128, the most cars a session can hold", v);
    }
    o.cars = static_cast<int>(cars);
    return true;
}

// ReadWholeNumber cannot serve here, as the upper half of the seeds does not fit a long long.
bool SetSeed(Options& o, const char* v, MessageBuffer r) {
    char* end = nullptr;
    errno = 0;
    unsigned long long seed = strtoull(v, &end, 10);
    // strtoull takes a sign and turns "-1" into the largest value without an error, so the text
    // must begin with a digit. This also refuses an empty value.
    if (!isdigit(static_cast<unsigned char>(*v)) || *end != '\0' || errno != 0) {
        return Refuse(r, "--seed takes a whole number from 0 to 18446744073709551615", v);
    }
    o.seed = seed;
    return true;
}

bool SetSessions(Options& o, const char* v, MessageBuffer r) {
    static const char* const kNames[3] = {"practice", "qualifying", "race"};
    // Collected apart from the options, so a refused list leaves o.sessions as it was.
    bool chosen[3] = {false, false, false};
    for (const char* word = v; *word != '\0';) {
        // For "practice,race" the first word has length 8 and the step is 9, past the comma;
        // "race" then sets the third flag.
        size_t length = strcspn(word, ",");
        int found = -1;
        for (int i = 0; i < 3; ++i) {
            if (strlen(kNames[i]) == length && strncmp(word, kNames[i], length) == 0) {
                found = i;
            }
        }
        // The test for -1 has to come first, since it guards the index into chosen.
        if (found < 0 || chosen[found]) {
            return Refuse(
                r, "--sessions takes practice, qualifying and race, each at most once, separated by commas",
                v);
        }
        chosen[found] = true;
        word += length + (word[length] == ',' ? 1 : 0);
    }
    // Only an empty value gets here with nothing chosen, because the loop refuses every unknown
    // word.
    if (!chosen[0] && !chosen[1] && !chosen[2]) {
        return Refuse(r, "--sessions needs at least one session", v);
    }
    memcpy(o.sessions, chosen, sizeof chosen);
    return true;
}

bool SetMinutes(Options& o, const char* v, MessageBuffer r) {
    // The number is stored even when it is refused, so the options are not to be used after
    // kParseError.
    return ReadNumber(v, 0.5, 1440.0, &o.minutes) ||
           Refuse(r, "--minutes takes a length from 0.5 to 1440 minutes", v);
}

bool SetLaps(Options& o, const char* v, MessageBuffer r) {
    long long laps = 0;
    if (!ReadWholeNumber(v, 1, 999, &laps)) {
        return Refuse(r, "--laps takes a whole number from 1 to 999", v);
    }
    o.laps = static_cast<int>(laps);
    return true;
}

bool SetSpeed(Options& o, const char* v, MessageBuffer r) {
    // 0.05 lies within the outer range but fails the second test; 0 itself passes.
    bool ok = ReadNumber(v, 0.0, 100000.0, &o.speed) && (o.speed == 0.0 || o.speed >= 0.1);
    return ok || Refuse(r, "--speed takes a factor from 0.1 to 100000, or 0 for no pacing", v);
}

bool SetPause(Options& o, const char* v, MessageBuffer r) {
    return ReadNumber(v, 0.0, 3600.0, &o.pause) || Refuse(r, "--pause takes 0 to 3600 seconds", v);
}

bool SetRealtime(Options& o, const char*, MessageBuffer) {
    // The same as --speed 1; if both options are given, the later one wins.
    o.speed = 1.0;
    return true;
}

bool SetWorkdir(Options& o, const char* v, MessageBuffer r) {
    o.workdir = v;
    return *v != '\0' || Refuse(r, "--workdir needs a folder", v);
}

bool SetDll(Options& o, const char* v, MessageBuffer r) {
    // Keeps the pointer, not a copy, so the argument's text must outlive the options.
    o.dll = v;
    return *v != '\0' || Refuse(r, "--dll needs a path", v);
}

bool SetSubfolders(Options& o, const char*, MessageBuffer) {
    o.subfolders = true;
    return true;
}

bool IsDeviceName(const char* name) {
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    // Windows takes a device name with an extension for the device as well, so only the part
    // before the first dot counts: "nul.txt" is refused.
    size_t stem = strcspn(name, ".");
    for (const char* device : kDevices) {
        if (stem == 3 && _strnicmp(name, device, 3) == 0) {
            return true;
        }
    }
    bool numbered = _strnicmp(name, "COM", 3) == 0 || _strnicmp(name, "LPT", 3) == 0;
    // "com1.log" has a stem of 4 and a digit from 1 to 9, so it matches; "COM10" has a stem of 5
    // and does not.
    return stem == 4 && numbered && name[3] >= '1' && name[3] <= '9';
}

// A letter, digit or one of " _-." in ASCII, or any character above ASCII in the ANSI code page
// (the command line reaches the program in it, as the host's profile names do).
bool IsProfileCharacter(char c) {
    // isalnum is undefined for negative values, which a plain char above ASCII can have.
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || isalnum(byte) != 0 || strchr(" _-.", c) != nullptr;
}

// The plugin makes the profile a folder name; with these characters only, that folder is the
// profile's own name and the host knows where the files land.
bool SetProfile(Options& o, const char* v, MessageBuffer r) {
    size_t length = strlen(v);
    bool plain = length > 0 && length <= 31;
    for (size_t i = 0; i < length; ++i) {
        plain = plain && IsProfileCharacter(v[i]);
    }
    // The test of plain comes first because an empty value has no last character to read. Windows
    // strips a trailing dot or blank from a folder name, which would then differ from the profile.
    if (!plain || v[length - 1] == '.' || v[length - 1] == ' ' || v[0] == ' ' || IsDeviceName(v)) {
        return Refuse(
            r,
            "--profile takes 1 to 31 letters, digits, blanks, '_', '-' or '.', not ending in '.' or "
            "a blank and not a device name",
            v);
    }
    o.profile = v;
    return true;
}

bool SetHostVersion(Options& o, const char* v, MessageBuffer r) {
    long long version = 0;
    // The upper limit is the largest int32_t, so the cast below loses nothing.
    if (!ReadWholeNumber(v, 0, 2147483647, &version)) {
        return Refuse(r, "--host-version takes a whole number from 0 to 2147483647", v);
    }
    o.hostVersion = static_cast<int32_t>(version);
    return true;
}

// One option the race host knows: its name after "--", whether a value follows, and what takes the value.
struct CommandLineOption {
    const char* name;
    // When false, store is called with a null value, so such a setter must not read it.
    bool takesValue;
    bool (*store)(Options&, const char*, MessageBuffer); // false with a message for a wrong value
};

// A new option needs its row here and a default in SetDefaults; the usage text is kept separately.
constexpr CommandLineOption kCommandLineOptions[] = {
    {"cars", true, SetCars},
    {"seed", true, SetSeed},
    {"sessions", true, SetSessions},
    {"minutes", true, SetMinutes},
    {"laps", true, SetLaps},
    {"speed", true, SetSpeed},
    {"realtime", false, SetRealtime},
    {"pause", true, SetPause},
    {"workdir", true, SetWorkdir},
    {"dll", true, SetDll},
    {"subfolders", false, SetSubfolders},
    {"profile", true, SetProfile},
    {"host-version", true, SetHostVersion},
};

// In "--cars=30" the name does not end at a terminator, so its length is compared too; otherwise
// "car" would match "cars".
const CommandLineOption* FindOption(const char* name, size_t length) {
    for (const CommandLineOption& option : kCommandLineOptions) {
        if (strlen(option.name) == length && strncmp(option.name, name, length) == 0) {
            return &option;
        }
    }
    return nullptr;
}

void SetDefaults(Options& o) {
    o.cars = 20;
    o.seed = 20;
    o.sessions[0] = o.sessions[1] = o.sessions[2] = true;
    o.minutes = 5.0;
    o.laps = 8;
    o.speed = 100.0;
    o.pause = 0.0;
    o.workdir = "demo";
    o.dll = nullptr;
    o.subfolders = false;
    o.profile = "Player";
    o.hostVersion = 1880;
}

} // namespace

// Options apply from left to right, so a repeated one takes its last value. Help ends the parsing
// at once, before later arguments are checked, and message is written only for kParseError.
ParseResult ParseOptions(int argc, char** argv, Options& options, char* message, int messageSize) {
    SetDefaults(options);
    MessageBuffer reply{message, messageSize};
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0) {
            return kParseHelp;
        }
        if (strncmp(argument, "--", 2) != 0) {
            Refuse(reply, "options begin with --; see --help", argument);
            return kParseError;
        }
        const char* name = argument + 2;
        const char* equals = strchr(name, '=');
        // "--cars=30" gives length 4 and the value "30"; "--cars 30" has no equals sign and takes
        // the next argument.
        size_t length = equals != nullptr ? static_cast<size_t>(equals - name) : strlen(name);
        const CommandLineOption* option = FindOption(name, length);
        if (option == nullptr) {
            Refuse(reply, "unknown option; see --help", argument);
            return kParseError;
        }
        const char* value = equals != nullptr ? equals + 1 : nullptr;
        if (option->takesValue && value == nullptr) {
            if (i + 1 >= argc) {
                Refuse(reply, "this option needs a value", argument);
                return kParseError;
            }
            // The next argument is used up whatever it looks like: in "--seed --laps", SetSeed
            // gets "--laps" and refuses it.
            value = argv[++i];
        } else if (!option->takesValue && value != nullptr) {
            Refuse(reply, "this option takes no value", argument);
            return kParseError;
        }
        if (!option->store(options, value, reply)) {
            return kParseError;
        }
    }
    return kParseRun;
}

void PrintUsage(FILE* out) {
    // The included text has to consist of string literals alone, which the compiler joins into
    // one. fputs prints it without formatting, so percent signs need no doubling.
    static const char kUsage[] =
#include "race_host_usage.inc"
        ;
    fputs(kUsage, out);
}
