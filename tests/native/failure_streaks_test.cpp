// The streaks of publishing failures on their own, with the fake platform's clock: when a file that
// keeps failing is said to be stale, to the millisecond.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "plugin/module_state.h"
#include "publish/failure_streaks.h"
#include "tests/native/support/fake_platform.h"
#include "tests/native/support/files.h"
#include "tests/native/support/work_dir.h"

namespace {

constexpr char kFirstFailure[] =
    "<TIME>: Error opening stream data file 'Zolvarin\\CurrentStream.xml' (held by "
    "a reader?); its text is kept until it works.\n";
constexpr char kStale[] = "<TIME>: Stream data file 'Zolvarin\\CurrentStream.xml' has not been published for "
                          "5 s; readers see what it held then.\n";

TEST(FailureStreaksTest, AFileIsSaidToBeStaleOnceItsFailuresSpanFiveSeconds) {
    const struct {
        unsigned long long failingFor; // milliseconds from the first failure to the next
        std::string log;
    } cases[] = {
        {4999, kFirstFailure},
        {5000, std::string(kFirstFailure) + kStale},
        {5001, std::string(kFirstFailure) + kStale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingFor);
        ResetModuleState();
        WorkDir dir;
        ASSERT_EQ(mkdir("Zolvarin", 0777), 0);
        FakePlatform platform;
        NoteFailure(OutputFile::kStream, "Zolvarin\\CurrentStream.xml", Failure::kNotOpened);
        platform.PassTime(c.failingFor);
        NoteFailure(OutputFile::kStream, "Zolvarin\\CurrentStream.xml", Failure::kNotOpened);
        EXPECT_EQ(MaskTimestamps(ReadBytes(dir / "Zolvarin/Zolvarin.log")), c.log);
    }
}

} // namespace
