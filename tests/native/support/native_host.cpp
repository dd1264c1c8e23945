// The script host that runs the plugin core in this process: "load" starts a fresh run state, as a
// fresh load of the DLL does, and slots are called through the plugin class by their names.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

#include "environment/folder_lock.h"
#include "plugin/exports.h"
#include "plugin/module_state.h"
#include "plugin/plugin_class.h"
#include "tests/native/support/files.h"
#include "tests/native/support/record_builder.h"
#include "tests/native/support/script_host.h"

namespace {

using PlainOperation = void (InternalsPluginV06::*)();
using QueryOperation = bool (InternalsPluginV06::*)();
using P = InternalsPluginV06;

// The operations without an argument or a number for an answer, by slot number; the other slots
// (0, 1, 10, 11, 12, 14) are called by name in CallSlot.
struct NamedSlot {
    // A filled row has exactly one of the two pointers set. In a {} row both are null, so CallSlot
    // must answer or refuse that slot before it reaches the table.
    PlainOperation plain; // null for a slot that answers true or false
    QueryOperation query;
};
constexpr NamedSlot Plain(PlainOperation operation) {
    return {operation, nullptr};
}
constexpr NamedSlot Query(QueryOperation operation) {
    return {nullptr, operation};
}
// One row per group of slots, as the interface declares them.
// clang-format off
const NamedSlot kNamedSlots[] = {
    {}, {}, Plain(&P::Shutdown), Plain(&P::Slot03), Plain(&P::Slot04),                              // 0-4
    Plain(&P::StartSession), Plain(&P::EndSession),                                                 // 5-6
    Plain(&P::EnterRealtime), Plain(&P::ExitRealtime),                                              // 7-8
    Query(&P::Slot09), {}, {}, {}, Query(&P::Slot13), {},                                           // 9-14
    Query(&P::Slot15), Query(&P::Slot16), Plain(&P::Slot17), Plain(&P::Slot18), Plain(&P::Slot19), // 15-19
    Query(&P::Slot20), Query(&P::Slot21), Plain(&P::Slot22),                                        // 20-22
    Plain(&P::Slot23), Query(&P::Slot24), Plain(&P::Slot25), Query(&P::Slot26),                     // 23-26
    Plain(&P::Slot27), Plain(&P::Slot28), Plain(&P::Slot29), Plain(&P::Slot30), Plain(&P::Slot31),  // 27-31
    Plain(&P::Slot32), Plain(&P::Slot33), Plain(&P::Slot34), Plain(&P::Slot35),                     // 32-35
    Query(&P::Slot36), Query(&P::Slot37), Query(&P::Slot38),                                        // 36-38
    Plain(&P::Slot39), Plain(&P::Slot40), Query(&P::Slot41), Query(&P::Slot42),                     // 39-42
    Plain(&P::Slot43), Plain(&P::Slot44), Plain(&P::Slot45),                                        // 43-45
};
// clang-format on
constexpr int kSlotCount = sizeof kNamedSlots / sizeof kNamedSlots[0];
// A row's position is its slot number, so a row left out would shift all the later ones; the count
// catches that at compile time, though not two rows swapped.
static_assert(kSlotCount == 46, "one entry per slot");

// Scripts number their objects from 0 to 15.
constexpr int kObjectCapacity = 16;
// A named array of static storage, because its address is stored in the empty record and must stay
// valid after EmptyRecord returns.
const char kEmptyStream[] = "";
// Where a held file waits until release.
const char kHeldSuffix[] = ".held";

// Until another process makes path, two minutes at most, as the Windows host waits.
bool WaitFor(const std::string& path) {
    // The steady clock does not jump when the system time is set, so the limit stays two minutes.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The path is looked for before the deadline is, so a file that is already there succeeds
    // without a sleep.
    while (!Exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Writes ever smaller pieces until not even one byte fits: the disk is then full to the byte.
bool Fill(const std::string& path) {
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (file < 0) {
        return false;
    }
    static char zeros[64 * 1024];
    for (size_t piece = sizeof zeros; piece > 0; piece /= 2) {
        while (write(file, zeros, piece) == static_cast<ssize_t>(piece)) {
        }
    }
    close(file);
    return true;
}

class NativeHost : public ScriptHost {
public:
    ~NativeHost() override {
        for (PluginObject*& object : objects_) {
            DestroyPluginObject(object);
        }
        // Puts a file still on hold back under its own name, so that a script without "release"
        // does not leave the folder in its place. With nothing held it does nothing.
        Release();
    }

    std::string Run(const std::string& script) override {
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line)) {
            Execute(line);
        }
        ReleaseFolderLocks(); // as the end of the Windows host's process does
        // out_ is never emptied, so a second Run on the same host returns the first one's output
        // as well.
        return out_.str();
    }

    bool WritesCrlf() const override { return false; }

    std::string DirectoryAsPluginSeesIt(const std::string& posixPath) const override { return posixPath; }

private:
    // Turns a script's object number into the live object. A number out of range, never created or
    // already destroyed throws, which ends the script instead of calling through null.
    ExampleInternalsPlugin* Object(int index) {
        if (index < 0 || index >= kObjectCapacity || objects_[index] == nullptr) {
            throw std::runtime_error("no object " + std::to_string(index));
        }
        return static_cast<ExampleInternalsPlugin*>(objects_[index]);
    }

    // Slots that take an argument or answer with a number are handled in the switch, the rest
    // through kNamedSlots. The returned text is what the script's output shows after the slot
    // number.
    std::string CallSlot(ExampleInternalsPlugin* plugin, int slot, int32_t argument) {
        switch (slot) {
        case 1:
            plugin->Startup(argument);
            return "done";
        case 10:
            plugin->UpdateScoring(EmptyRecord());
            return "done";
        case 11:
            return std::to_string(plugin->Slot11());
        case 12:
            plugin->UpdateTelemetry(nullptr);
            return "done";
        case 14:
            plugin->UpdateGraphics(nullptr);
            return "done";
        default:
            break;
        }
        // Slot 0 is refused here: its row is empty, and Execute deletes the object for it before
        // getting this far. The upper bound keeps the index inside the table.
        if (slot < 1 || slot >= kSlotCount) {
            throw std::runtime_error("no slot " + std::to_string(slot));
        }
        const NamedSlot& named = kNamedSlots[slot];
        // A row without a query has a plain operation, since the empty rows were dealt with above.
        if (named.query != nullptr) {
            return (plugin->*named.query)() ? "true" : "false";
        }
        (plugin->*named.plain)();
        return "done";
    }

    // An all-zero scoring record: no vehicles, an empty stream.
    const HostScoringRecord& EmptyRecord() {
        // Cleared on each call, so nothing written into the record during an earlier call carries
        // over.
        memset(emptyRecord_, 0, sizeof emptyRecord_);
        const char* stream = kEmptyStream;
        // Copies the pointer itself, not the text, into the record at the offset the host layout
        // gives. memcpy does this without a typed write into a byte array.
        memcpy(emptyRecord_ + session_at::kResultStream, &stream, sizeof stream);
        return *reinterpret_cast<const HostScoringRecord*>(emptyRecord_);
    }

    // POSIX has no share modes; a folder in the file's place makes a copy over it fail as a locked
    // file does on Windows, and the file itself waits beside it with its contents unchanged.
    bool Hold(const std::string& path) {
        if (!held_.empty() || heldShared_ >= 0 || rename(path.c_str(), (path + kHeldSuffix).c_str()) != 0) {
            return false;
        }
        if (mkdir(path.c_str(), 0777) != 0) {
            rename((path + kHeldSuffix).c_str(), path.c_str());
            return false;
        }
        held_ = path;
        return true;
    }

    // A reader that shares reading and writing but not removal stops nothing on POSIX, where an open
    // file can still be renamed, replaced and removed: natively the file is only kept open, as such a
    // reader keeps it. Only the Windows host shows what Windows refuses it.
    bool HoldShared(const std::string& path) {
        if (!held_.empty() || heldShared_ >= 0) {
            return false;
        }
        heldShared_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        return heldShared_ >= 0;
    }

    // The lock another copy of the plugin holds: an open file description's lock of the first byte.
    bool Lock(const std::string& path) {
        // -1 means no lock is held; a second lock would overwrite the descriptor that "unlock" has
        // to close.
        if (locked_ >= 0) {
            return false;
        }
        // A write lock needs a descriptor open for writing. O_CREAT lets a script lock a file that
        // does not exist yet.
        locked_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        // Zeroed as a whole: l_start stays 0, the first byte, and l_pid must be 0 for the F_OFD
        // commands.
        struct flock firstByte = {};
        firstByte.l_type = F_WRLCK;
        firstByte.l_whence = SEEK_SET;
        firstByte.l_len = 1;
        // F_OFD_SETLK does not wait, so a conflicting lock fails at once. Such a lock belongs to
        // this open of the file, not to the process, so it conflicts with another open of the same
        // file even within this process; a classic POSIX lock would not.
        return locked_ >= 0 && fcntl(locked_, F_OFD_SETLK, &firstByte) == 0;
    }

    bool Release() {
        if (heldShared_ >= 0) {
            bool closed = close(heldShared_) == 0;
            heldShared_ = -1;
            return closed;
        }
        if (held_.empty()) {
            return false;
        }
        bool released =
            rmdir(held_.c_str()) == 0 && rename((held_ + kHeldSuffix).c_str(), held_.c_str()) == 0;
        held_.clear();
        return released;
    }

    // Only the report is dropped while a repeat runs; the command itself has its full effect.
    void Say(const std::string& text) {
        if (!quiet_) {
            out_ << text << "\n";
        }
    }

    void Execute(const std::string& line) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#') {
            return;
        }
        if (word == "load") {
            ResetModuleState();
            Say("loaded");
        } else if (word == "unload") {
            ReleaseFolderLocks(); // as the DLL does when it is unloaded
            Say("unloaded");
        } else if (word == "exports") {
            const char* first = GetPluginName();
            bool stable = GetPluginName() == first && GetPluginName() == first;
            Say(std::string("name ") + first);
            Say(std::string("name pointer ") + (stable ? "stable" : "changes"));
            Say("type " + std::to_string(GetPluginType()));
            Say("version " + std::to_string(GetPluginVersion()));
        } else if (word == "create") {
            int index;
            words >> index;
            objects_[index] = CreatePluginObject();
            Say((objects_[index] != nullptr ? "created " : "create failed ") + std::to_string(index));
        } else if (word == "destroy") {
            int index;
            words >> index;
            DestroyPluginObject(Object(index));
            objects_[index] = nullptr;
            Say("destroyed " + std::to_string(index));
        } else if (word == "destroy-null") {
            DestroyPluginObject(nullptr);
            Say("destroyed null");
        } else if (word == "slot") {
            int index, slot;
            int32_t argument = 0;
            words >> index >> slot;
            words >> argument;
            if (slot == 0) {
                delete Object(index); // through the virtual destructor, as slot 0 does
                objects_[index] = nullptr;
                Say("slot 0 deleted");
                return;
            }
            Say("slot " + std::to_string(slot) + " " + CallSlot(Object(index), slot, argument));
        } else if (word == "slots") {
            int index;
            words >> index;
            for (int slot = 1; slot < kSlotCount; ++slot) {
                Say("slot " + std::to_string(slot) + " " + CallSlot(Object(index), slot, 0));
            }
        } else if (word == "scoring") {
            int index;
            std::string path;
            words >> index >> path;
            RecordBuilder record = RecordBuilder::FromFile(path);
            Object(index)->UpdateScoring(record.Record());
            Say("scoring " + path);
        } else if (word == "repeat") {
            long count;
            words >> count;
            std::string command;
            std::getline(words, command);
            bool wasQuiet = quiet_;
            quiet_ = true;
            for (long i = 0; i < count; ++i) {
                Execute(command);
            }
            quiet_ = wasQuiet;
            Say("repeated " + std::to_string(count));
        } else if (word == "chdir") {
            std::string path; // the rest of the line: a folder name may hold blanks
            std::getline(words >> std::ws, path);
            Say((chdir(path.c_str()) == 0 ? "chdir " : "chdir failed ") + path);
        } else if (word == "echo") {
            std::string rest;
            std::getline(words, rest);
            Say(rest.substr(rest.find_first_not_of(' ')));
        } else if (word == "hold") {
            std::string path;
            words >> path;
            Say((Hold(path) ? "held " : "hold failed ") + path);
        } else if (word == "hold-shared") {
            std::string path;
            words >> path;
            Say((HoldShared(path) ? "held " : "hold failed ") + path);
        } else if (word == "delete-tree") {
            std::string path;
            words >> path;
            std::error_code error;
            bool deleted = std::filesystem::remove_all(path, error) > 0 && !error;
            Say((deleted ? "deleted " : "delete failed ") + path);
        } else if (word == "make-file") {
            std::string path;
            words >> path;
            FILE* made = fopen(path.c_str(), "wb");
            if (made != nullptr) {
                fclose(made);
            }
            Say((made != nullptr ? "made " : "make failed ") + path);
        } else if (word == "wait-for") {
            std::string path;
            words >> path;
            Say((WaitFor(path) ? "waited " : "wait failed ") + path);
        } else if (word == "fill") {
            std::string path;
            words >> path;
            Say((Fill(path) ? "filled " : "fill failed ") + path);
        } else if (word == "release") {
            Say(Release() ? "released" : "release failed");
        } else if (word == "lock") {
            std::string path;
            words >> path;
            Say((Lock(path) ? "locked " : "lock failed ") + path);
        } else if (word == "unlock") {
            bool unlocked = locked_ >= 0 && close(locked_) == 0;
            locked_ = -1;
            Say(unlocked ? "unlocked" : "unlock failed");
        } else if (word == "copy") {
            std::string from, to;
            words >> from >> to;
            bool copied = Exists(from);
            if (copied) {
                WriteBytes(to, ReadBytes(from));
            }
            Say((copied ? "copied " : "copy failed ") + from + " " + to);
        } else {
            throw std::runtime_error("unknown command " + word);
        }
    }

    PluginObject* objects_[kObjectCapacity] = {};
    alignas(8) unsigned char emptyRecord_[1024] = {};
    std::ostringstream out_;
    bool quiet_ = false;
    std::string held_;
    int heldShared_ = -1;
    int locked_ = -1;
};

} // namespace

std::unique_ptr<ScriptHost> MakeNativeHost() {
    return std::make_unique<NativeHost>();
}
