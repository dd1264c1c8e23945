// A test fixture that runs the same script on both hosts: the core in this process, and the real
// DLL under Wine. Files are compared in the form the native core writes them; under Wine every
// line end on disk must be "\r\n", which Output checks and folds back to "\n".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/native/support/record_builder.h"
#include "tests/native/support/script_host.h"
#include "tests/native/support/work_dir.h"

enum class HostKind { kNative, kWine };

std::string HostKindName(const testing::TestParamInfo<HostKind>& info);

class ScenarioTest : public testing::TestWithParam<HostKind> {
protected:
    void SetUp() override;

    std::string Run(const std::string& script) { return host_->Run(script); }
    // The bytes of a file below the working directory, line ends folded to "\n"; "<missing>" if absent.
    std::string Output(const std::string& relativePath);
    // Writes the record to a file outside the working directory and returns its path for "scoring".
    std::string RecordFile(const RecordBuilder& record);
    // The working directory as the plugin's log shows it.
    std::string Directory() const { return host_->DirectoryAsPluginSeesIt(dir_.path()); }
    const WorkDir& dir() const { return dir_; }

private:
    WorkDir dir_;
    WorkDir scratch_;
    std::unique_ptr<ScriptHost> host_;
    int records_ = 0;
};

#define INSTANTIATE_ON_BOTH_HOSTS(suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(Hosts, suite, testing::Values(HostKind::kNative, HostKind::kWine), HostKindName)
