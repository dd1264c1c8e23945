// Runs a test-host script, in the command language of tests/wine/test_host_main.cpp, and returns
// what the host printed. Two hosts speak it: the real DLL under Wine, and the core in this process.
#pragma once

#include <memory>
#include <string>

class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Runs script with the process's working directory as the host's; "load" needs no path.
    virtual std::string Run(const std::string& script) = 0;
    // Whether files are written by the Windows C runtime in text mode ("\r\n" on disk).
    virtual bool WritesCrlf() const = 0;
    // The working directory as the plugin reports it in its log.
    virtual std::string DirectoryAsPluginSeesIt(const std::string& posixPath) const = 0;
};

std::unique_ptr<ScriptHost> MakeNativeHost();
std::unique_ptr<ScriptHost> MakeWineHost();

// Why the Wine host cannot run here (no win64 build), or empty when it can.
std::string WineHostUnavailableReason();
