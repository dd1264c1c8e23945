// How long one scoring update holds the host's thread: the whole update (settings lookup, document,
// copy, stream files) for a field of cars, with a result stream text of a typical size.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "environment/run_state.h"
#include "plugin/host_interface/host_records.h"
#include "publish/scoring_update.h"

namespace {

struct Session {
    HostScoringRecord record{};
    std::vector<HostVehicleRecord> vehicles;
    std::string stream;
};

Session MakeSession(int cars, int streamLines) {
    Session session;
    session.vehicles.resize(cars);
    for (int i = 0; i < cars; ++i) {
        HostVehicleRecord& v = session.vehicles[i];
        memset(&v, 0, sizeof v);
        snprintf(v.driverName, sizeof v.driverName, "Driver %d & Co", i + 1);
        snprintf(v.vehicleName, sizeof v.vehicleName, "Car #%d", i + 1);
        snprintf(v.vehicleClass, sizeof v.vehicleClass, "%s", i % 2 ? "GT3" : "LMP2");
        v.place = static_cast<uint8_t>(i + 1);
        v.laps = 12;
        v.lapDistance = 1234.5 + i;
        v.bestLapTime = 92.345 + i * 0.1;
        v.lastLapTime = 93.001;
        v.velocity[2] = -55.5;
    }
    for (int i = 0; i < streamLines; ++i) {
        session.stream += i % 3 ? "<Sector et=\"12.3\">Driver passed sector 2</Sector>\n"
                                : "<Score et=\"12.3\">Driver 1 lap 12 pos 1</Score>\n";
    }
    snprintf(session.record.trackName, sizeof session.record.trackName, "Benchmark Ring");
    session.record.sessionNumber = 10;
    session.record.vehicleCount = cars;
    session.record.vehicles = session.vehicles.data();
    session.record.resultStream = session.stream.c_str();
    return session;
}

void ScoringUpdate(benchmark::State& state) {
    char folder[] = "/tmp/zolvarin-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
        state.SkipWithError("no temporary folder");
        return;
    }
    mkdir("Zolvarin", 0777);
    ResetRunState();
    Session session = MakeSession(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        RunScoringUpdate(session.record);
        // Keep the stream files from growing without bound across iterations.
        if (state.iterations() % 256 == 0) {
            truncate("Zolvarin/CurrentStream.xml", 0);
            truncate("Zolvarin/CurrentStreamFiltered.xml", 0);
        }
    }
    state.SetLabel(std::to_string(state.range(0)) + " cars, " + std::to_string(state.range(1)) +
                   " stream lines");
    std::string cleanup = std::string("rm -rf ") + folder;
    if (system(cleanup.c_str()) != 0) {
        state.SkipWithError("cleanup failed");
    }
}

BENCHMARK(ScoringUpdate)->Args({20, 10})->Args({128, 40})->Args({128, 4000})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
