// Places at the line come from the crossing times the running order keeps (three timing lines a
// lap, the start line first), sorted by time: the order in which the cars were stepped within an
// update is not the order in which they crossed.
#include "tools/race_model/lap_record.h"

#include <math.h>
#include <stdlib.h>

#include "tools/race_model/entry_list.h"

namespace {

// Capacity of a car's first visit array; NewVisit doubles it from there: 8, 16, 32.
constexpr int kFirstVisits = 8;

// Checking the last visit is enough, since a car's visits follow one another. It is open while
// exited still holds kNoTime.
PitVisit* OpenVisit(CarState& state) {
    if (state.pitVisitCount == 0) {
        return nullptr;
    }
    PitVisit* last = &state.pitVisits[state.pitVisitCount - 1];
    return last->exited < 0.0 ? last : nullptr;
}

// The returned pointer holds only until the next call, because realloc may move the array. The
// first call relies on ResetCar having zeroed the state: realloc of a null pointer allocates
// afresh.
PitVisit* NewVisit(CarState& state) {
    if (state.pitVisitCount == state.pitVisitCapacity) {
        int capacity = state.pitVisitCapacity == 0 ? kFirstVisits : state.pitVisitCapacity * 2;
        void* grown = realloc(state.pitVisits, static_cast<size_t>(capacity) * sizeof(PitVisit));
        if (grown == nullptr) {
            fprintf(stderr, "race_host: out of memory for the pit record\n");
            exit(3);
        }
        state.pitVisits = static_cast<PitVisit*>(grown);
        state.pitVisitCapacity = capacity;
    }
    // The lap under way is laps + 1, fixed here, so a car that crosses the line in the pit lane
    // keeps its in-lap number.
    PitVisit* visit = &state.pitVisits[state.pitVisitCount++];
    *visit = PitVisit{state.laps + 1, kNoTime, kNoTime, kNoTime, kNoTime};
    return visit;
}

// A car that starts in the garage has no open visit, so its first departure begins one with
// entered and stopped unset. After a later return, the next departure still belongs to the visit
// begun at the entry.
PitVisit* CurrentVisit(CarState& state) {
    PitVisit* open = OpenVisit(state);
    return open != nullptr ? open : NewVisit(state);
}

// The time a car completed a lap (from 1), or kNoTime.
double LineTime(const CarState& state, int lap) {
    // Index 0 is the start line and lap n ends at index 3n. With passCount 7 the last index is 6,
    // so lap 2 has a time, while lap 3 needs index 9 and gives kNoTime.
    return 3 * lap < state.passCount ? state.passTimes[3 * lap] : kNoTime;
}

struct Crossing {
    double time;
    int car;
};

int EarlierCrossing(const void* a, const void* b) {
    const Crossing* x = static_cast<const Crossing*>(a);
    const Crossing* y = static_cast<const Crossing*>(b);
    if (x->time != y->time) {
        return x->time < y->time ? -1 : 1;
    }
    // qsort promises no order for equal elements, so the car index settles ties and keeps the
    // places repeatable.
    return x->car - y->car;
}

// A time of the pit record, to the tenth, or "-".
void PutTenths(FILE* out, double t) {
    if (t < 0.0) {
        fprintf(out, "\t-");
    } else {
        fprintf(out, "\t%.1f", t);
    }
}

// "m:ss.sss", or "h:mm:ss.sss" from an hour on, of a time in thousandths.
void PutDuration(FILE* out, long long thousandths) {
    // 83456 is written 1:23.456, and 3723004 is written 1:02:03.004.
    long long seconds = thousandths / 1000;
    int rest = static_cast<int>(thousandths % 1000);
    if (seconds >= 3600) {
        fprintf(out, "%lld:%02d:%02d.%03d", seconds / 3600, static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60), rest);
    } else {
        fprintf(out, "%lld:%02d.%03d", seconds / 60, static_cast<int>(seconds % 60), rest);
    }
}

// A time as the stream writes it, to the thousandth, in thousandths.
long long Thousandths(double seconds) {
    char text[32];
    // Rounding through the text gives the digits a reader of the stream sees. llround then absorbs
    // the error of the product, which may fall just short of a whole number.
    snprintf(text, sizeof text, "%.3f", seconds);
    return llround(strtod(text, nullptr) * 1000.0);
}

// Laps are rounded one by one and then summed, as a reader adding up the printed lap times would
// do. Three laps of 80.0004 give 240.000, where rounding their total would give 240.001.
long long RaceTime(const CarState& state) {
    long long total = 0;
    for (int lap = 1; LineTime(state, lap) >= 0.0; ++lap) {
        total += Thousandths(LineTime(state, lap) - LineTime(state, lap - 1));
    }
    return total;
}

// A retired car has no gap: its status stands in the gap's place, as the live page shows it.
void PutTimeOrGap(FILE* out, const CarState& state) {
    // Tested before the place, so a retired car in place 1 also gets DNF rather than a time.
    if (state.finish == kFinishDnf) {
        fprintf(out, "DNF");
    } else if (state.place == 1) {
        PutDuration(out, RaceTime(state));
    } else if (state.gapLaps > 0) {
        fprintf(out, "%d %s", state.gapLaps, state.gapLaps == 1 ? "lap" : "laps");
    } else {
        fprintf(out, "%.3f", state.gapTime);
    }
}

const char* StatusText(int8_t finish) {
    switch (finish) {
    case kFinished:
        return "Finished";
    case kFinishDnf:
        return "DNF";
    default:
        return "Running";
    }
}

} // namespace

void NotePitEntry(CarState& state, double t) {
    NewVisit(state)->entered = t;
}

void NoteBoxArrival(CarState& state, double t) {
    CurrentVisit(state)->stopped = t;
}

void NoteBoxDeparture(CarState& state, double t) {
    CurrentVisit(state)->left = t;
}

// Setting exited closes the visit; a box departure after this without a new entry would begin
// another.
void NotePitExit(CarState& state, double t) {
    CurrentVisit(state)->exited = t;
}

void ReleasePitVisits(CarState& state) {
    free(state.pitVisits);
    state.pitVisits = nullptr;
    state.pitVisitCount = state.pitVisitCapacity = 0;
}

void WriteLapRecord(FILE* out, const Field& field) {
    fprintf(out, "lap\tplace\tid\tdriver\ttime\tlaptime\n");
    // Holds one crossing per car, so carCount must not exceed kMostCars.
    Crossing crossings[kMostCars];
    for (int lap = 1;; ++lap) {
        int count = 0;
        for (int i = 0; i < field.carCount; ++i) {
            double time = LineTime(field.cars[i].state, lap);
            if (time >= 0.0) {
                crossings[count++] = Crossing{time, i};
            }
        }
        // The first lap that no car completed ends the record. Retired cars simply drop out of the
        // later laps.
        if (count == 0) {
            return;
        }
        qsort(crossings, static_cast<size_t>(count), sizeof crossings[0], EarlierCrossing);
        for (int place = 0; place < count; ++place) {
            const Car& car = field.cars[crossings[place].car];
            double lapTime = crossings[place].time - LineTime(car.state, lap - 1);
            fprintf(out, "%d\t%d\t%d\t%s\t%.3f\t%.3f\n", lap, place + 1, car.entry.id, car.entry.driver,
                    crossings[place].time, lapTime);
        }
    }
}

void WritePitRecord(FILE* out, const Field& field) {
    fprintf(out, "id\tdriver\tstop\tlap\tentered\tstopped\tleft\texited\n");
    for (int i = 0; i < field.carCount; ++i) {
        const Car& car = field.cars[i];
        for (int v = 0; v < car.state.pitVisitCount; ++v) {
            const PitVisit& visit = car.state.pitVisits[v];
            fprintf(out, "%d\t%s\t%d\t%d", car.entry.id, car.entry.driver, v + 1, visit.lap);
            PutTenths(out, visit.entered);
            PutTenths(out, visit.stopped);
            PutTenths(out, visit.left);
            PutTenths(out, visit.exited);
            fprintf(out, "\n");
        }
    }
}

void WriteClassification(FILE* out, const Field& field) {
    fprintf(out, "pos\tslot\tdriver\tvehicle\tclass\tlaps\ttime\tbest\tbestlap\tstops\tstatus\n");
    // Rows come out by place, so places must run from 1 to carCount, as OrderField is relied on to
    // set them.
    for (int place = 1; place <= field.carCount; ++place) {
        for (int i = 0; i < field.carCount; ++i) {
            const Car& car = field.cars[i];
            const CarState& state = car.state;
            if (state.place != place) {
                continue;
            }
            fprintf(out, "%d\t%d\t%s\t%s\t%s\t%d\t", place, car.entry.id, car.entry.driver, car.entry.vehicle,
                    car.entry.vehicleClass, state.laps);
            PutTimeOrGap(out, state);
            fprintf(out, "\t");
            if (state.bestLap > 0.0) {
                PutDuration(out, Thousandths(state.bestLap));
                fprintf(out, "\t%d", state.bestLapNumber);
            } else {
                // Both best-lap fields stay empty, but the tab between them is kept so the later
                // columns do not shift.
                fprintf(out, "\t");
            }
            fprintf(out, "\t%d\t%s\n", state.pitStops, StatusText(state.finish));
        }
    }
}
