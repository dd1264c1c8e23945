// The built InternalsPlugin.dll as a file: what its PE headers tell the host's loader. Reads the
// export and import tables itself, so the check depends on no tool's output format.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <strings.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/native/support/files.h"
#include "tests/native/support/script_host.h"

namespace {

// Holds the whole DLL image in memory and answers questions about its headers, exports and
// imports. The constructor checks the signature and keeps the table addresses and section list;
// each later query turns an address as loaded into a file position through Offset and reads the
// bytes there. Integer reads past the end of the file throw.
class PeFile {
public:
    explicit PeFile(std::string bytes) : bytes_(std::move(bytes)) {
        // The DOS header keeps the file position of the PE signature at 0x3C. The signature is
        // compared with an explicit length of 4, since its two zero bytes would otherwise end the
        // literal early.
        size_t pe = U32(0x3C);
        if (bytes_.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
            throw std::runtime_error("no PE signature");
        }
        machine_ = U16(pe + 4);
        size_t sections = U16(pe + 6);
        // The optional header follows the 4 signature bytes and the 20-byte file header.
        size_t optional = pe + 24;
        optionalMagic_ = U16(optional);
        size_t directories = optional + 112; // PE32+ optional header, before its data directories
        exportRva_ = U32(directories);
        // A directory entry is 8 bytes, address then size: exports are entry 0, imports entry 1.
        importRva_ = U32(directories + 8);
        // The section table starts where the optional header ends, so its recorded size is used
        // rather than a fixed one.
        size_t table = optional + U16(pe + 20);
        for (size_t i = 0; i < sections; ++i) {
            size_t at = table + 40 * i;
            // Taken in the order of Section's fields: virtual address, virtual size, position of
            // the raw data.
            sections_.push_back({U32(at + 12), U32(at + 8), U32(at + 20)});
        }
    }

    uint16_t machine() const { return static_cast<uint16_t>(machine_); }
    uint16_t optionalMagic() const { return static_cast<uint16_t>(optionalMagic_); }
    std::string ExportModuleName() const { return TextAt(U32(Offset(exportRva_) + 12)); }
    uint32_t OrdinalBase() const { return U32(Offset(exportRva_) + 16); }
    uint32_t FunctionCount() const { return U32(Offset(exportRva_) + 20); }

    // Names with their ordinals, in the order of the name table.
    std::vector<std::string> NamedExports() const {
        size_t directory = Offset(exportRva_);
        size_t names = Offset(U32(directory + 32)), ordinals = Offset(U32(directory + 36));
        std::vector<std::string> result;
        for (uint32_t i = 0; i < U32(directory + 24); ++i) {
            // The ordinal table holds 16-bit indexes without the base: index 0 with base 1 gives
            // "1 CreatePluginObject".
            uint32_t ordinal = U16(ordinals + 2 * i) + OrdinalBase();
            result.push_back(std::to_string(ordinal) + " " + TextAt(U32(names + 4 * i)));
        }
        return result;
    }

    std::vector<std::string> ImportedModules() const {
        std::vector<std::string> result;
        // Import descriptors are 20 bytes each and carry no count; one without a module name ends
        // the list.
        for (size_t at = Offset(importRva_); U32(at + 12) != 0; at += 20) {
            result.push_back(TextAt(U32(at + 12)));
        }
        return result;
    }

    // The functions imported from module by name, from its lookup table of 64-bit entries.
    std::vector<std::string> ImportedNames(const std::string& module) const {
        std::vector<std::string> result;
        for (size_t at = Offset(importRva_); U32(at + 12) != 0; at += 20) {
            if (strcasecmp(TextAt(U32(at + 12)).c_str(), module.c_str()) != 0) {
                continue;
            }
            // An entry is read as two 32-bit halves, and only when both are zero does the table
            // end.
            for (size_t entry = Offset(U32(at)); U32(entry) != 0 || U32(entry + 4) != 0; entry += 8) {
                // The top bit of the 64-bit entry marks an import by ordinal, which has no name
                // and is left out. The hint takes the 2 bytes before the name.
                if ((U32(entry + 4) & 0x80000000u) == 0) { // by name: a hint, then the name
                    result.push_back(TextAt(U32(entry) + 2));
                }
            }
        }
        return result;
    }

private:
    struct Section {
        uint32_t rva, size, fileOffset;
    };

    // Little-endian: the bytes 64 86 give 0x8664.
    uint32_t U16(size_t at) const {
        return static_cast<unsigned char>(bytes_.at(at)) | static_cast<unsigned char>(bytes_.at(at + 1)) << 8;
    }
    uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }

    // With a section at address 0x1000 stored from 0x400 in the file, address 0x1010 gives 0x410.
    size_t Offset(uint32_t rva) const {
        for (const Section& s : sections_) {
            if (rva >= s.rva && rva < s.rva + s.size) {
                return rva - s.rva + s.fileOffset;
            }
        }
        throw std::runtime_error("address outside every section");
    }

    std::string TextAt(uint32_t rva) const { return std::string(bytes_.c_str() + Offset(rva)); }

    std::string bytes_;
    uint32_t machine_, optionalMagic_, exportRva_, importRva_;
    std::vector<Section> sections_;
};

class DllFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string reason = WineHostUnavailableReason();
        if (!reason.empty()) {
            // Being set is enough, whatever the value: a missing Wine host then fails the test
            // instead of skipping it. Either way the test body does not run.
            if (getenv("ZOLVARIN_REQUIRE_WINE") != nullptr) {
                FAIL() << reason;
            }
            GTEST_SKIP() << reason;
        }
    }
};

TEST_F(DllFileTest, ExportsExactlyTheFiveEntryPointsUndecoratedWithOrdinalsOneToFive) {
    PeFile dll(ReadBytes(std::string(ZOLVARIN_WIN64_DIR) + "/InternalsPlugin.dll"));
    EXPECT_EQ(dll.machine(), 0x8664) << "x64";
    EXPECT_EQ(dll.optionalMagic(), 0x20B) << "PE32+";
    EXPECT_EQ(dll.ExportModuleName(), "InternalsPlugin.dll");
    EXPECT_EQ(dll.OrdinalBase(), 1u);
    // Equal to the number of names expected below, so an export by ordinal alone, which
    // NamedExports cannot show, would be noticed here.
    EXPECT_EQ(dll.FunctionCount(), 5u);
    EXPECT_EQ(dll.NamedExports(),
              (std::vector<std::string>{"1 CreatePluginObject", "2 DestroyPluginObject", "3 GetPluginName",
                                        "4 GetPluginType", "5 GetPluginVersion"}));
}

TEST_F(DllFileTest, ImportsOnlyWhatEveryWindowsHasBesideIt) {
    PeFile dll(ReadBytes(std::string(ZOLVARIN_WIN64_DIR) + "/InternalsPlugin.dll"));
    std::vector<std::string> modules = dll.ImportedModules();
    ASSERT_EQ(modules.size(), 2u);
    for (const std::string& module : modules) {
        EXPECT_TRUE(strcasecmp(module.c_str(), "kernel32.dll") == 0 ||
                    strcasecmp(module.c_str(), "ucrtbase.dll") == 0)
            << module << " is not part of every Windows";
    }
}

TEST_F(DllFileTest, ImportsNoStackProbe) {
    PeFile dll(ReadBytes(std::string(ZOLVARIN_WIN64_DIR) + "/InternalsPlugin.dll"));
    // An empty list would let the loop below pass without checking a single name.
    ASSERT_FALSE(dll.ImportedNames("kernel32.dll").empty()) << "the lookup table was read";
    // A stack frame of more than a page makes the compiler call a stack probe, which Wine's kernel32
    // provides and Windows' does not: the DLL would not load there.
    for (const std::string& name : dll.ImportedNames("kernel32.dll")) {
        EXPECT_NE(name, "__chkstk");
    }
}

} // namespace
