// The loop of race_host_main.cpp's RunSession with the plugin calls left out; the grid of each
// session after the first is the running order of the one before, as there.
#include "tests/race_model/event_run.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <sstream>

#include "tools/race_model/entry_list.h"
#include "tools/race_model/race_model.h"
#include "tools/race_model/result_stream_text.h"
#include "tools/race_model/session_report.h"
#include "tools/race_model/weather.h"

namespace {

// Text that ends in "\n" adds no empty line after it, a last line without one is still kept, and
// an empty update adds nothing.
void AddLines(std::vector<std::string>& lines, const char* text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
}

} // namespace

std::string Printed(void (*print)(FILE*, const Field&), const Field& field) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    print(out, field);
    // The stream must be closed before text and size are read: only a flush or a close brings them
    // up to date. The buffer is then this function's to free, once it has been copied.
    fclose(out);
    std::string printed(text, size);
    free(text);
    return printed;
}

std::vector<SessionRecord> RunEvent(const EventSettings& settings, const UpdateWatcher& watch) {
    std::vector<Car> cars(kMostCars);
    std::vector<int> grid(kMostCars);
    Weather weather{};
    StreamText stream{};
    BuildEntryList(cars.data(), settings.cars, settings.seed, settings.profile);
    StartWeather(weather, settings.seed);
    DrawGrid(grid.data(), settings.cars, settings.seed);
    std::vector<SessionRecord> records;
    for (int kind = 0; kind < kSessionKindCount; ++kind) {
        // A session left out also leaves the grid alone, so the next one run starts from the last
        // order drawn or placed.
        if (!settings.sessions[kind]) {
            continue;
        }
        Field field{};
        field.weather = &weather;
        field.cars = cars.data();
        field.carCount = settings.cars;
        field.track = &kDemoTrack;
        field.stream = &stream;
        SessionRecord record{};
        record.kind = static_cast<SessionKind>(kind);
        BeginSession(field, SessionSettings{record.kind, settings.minutes, settings.laps, settings.seed},
                     grid.data());
        record.startLine = Printed(PrintSessionStart, field);
        // The first pass takes the state and text as they stand before any step; the step that
        // returns false adds no lines and no call to watch.
        do {
            AddLines(record.stream, stream.text);
            if (watch) {
                watch(field, stream.text);
            }
        } while (StepSession(field));
        record.endLine = Printed(PrintSessionEnd, field);
        record.session = field.session;
        record.cars.assign(cars.begin(), cars.begin() + settings.cars);
        // The copies hold the same pointers as cars. Only the copies are cleared, so a kept record
        // does not point into a closed session, while CloseSession still finds the originals in
        // cars.
        for (Car& car : record.cars) {
            car.state.passTimes = nullptr;
            car.state.pitVisits = nullptr;
            car.state.pitVisitCount = car.state.pitVisitCapacity = 0;
        }
        if (record.kind != kRace) {
            PlaceOrder(field, grid.data());
        }
        CloseSession(field);
        records.push_back(record);
    }
    // Every session's field borrows this one stream, so it is released once, after the last.
    ReleaseStream(stream);
    return records;
}

std::vector<Car> ByPlace(const std::vector<Car>& cars) {
    std::vector<Car> sorted = cars;
    std::sort(sorted.begin(), sorted.end(),
              [](const Car& a, const Car& b) { return a.state.place < b.state.place; });
    return sorted;
}
