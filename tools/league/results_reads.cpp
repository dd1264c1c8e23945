// Reading a kept pair for its results, line by line as the page reads it (document_reader.js
// readScoring, race_history.js takeLine), so that both make the same document of the same files.
#include "tools/league/results_reads.h"

#include "tools/league/js_text.h"

#include <cmath>
#include <limits>

namespace league {

namespace {

// Reads two kinds of text with opposite strictness. ReadScoringLines takes a whole scoring file or
// nothing: one unexpected line gives nullopt. ReadRaceHistory skips what it cannot read and fills
// one RaceHistory, each stream line going through TakeLine to TakeLap, TakePit or AddPenalty by
// its tag. The order of lines matters, since a car's count of laps decides which later laps and
// splits are still taken and which lap a pit visit belongs to. NaN stands for a time not known.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsWordChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_';
}

// "<Name>value</Name>" on a trimmed line (the name [A-Za-z][\w.-]*, the value without '<').
bool ReadField(std::string_view line, std::string* name, std::string* value) {
    if (line.size() < 2 || line[0] != '<' || !IsLetter(line[1])) {
        return false;
    }
    size_t end = 2;
    while (end < line.size() && (IsWordChar(line[end]) || line[end] == '.' || line[end] == '-')) {
        ++end;
    }
    if (end >= line.size() || line[end] != '>') {
        return false;
    }
    const std::string_view tag = line.substr(1, end - 1);
    // The value ends at the first '<', and the rest of the line must be exactly the closing tag,
    // so a trailing space would fail: the line has to come trimmed. An empty value passes.
    const size_t close = line.find('<', end + 1);
    if (close == std::string_view::npos) {
        return false;
    }
    const std::string closing = "</" + std::string(tag) + ">";
    if (line.substr(close) != closing) {
        return false;
    }
    *name = std::string(tag);
    *value = DecodeXml(line.substr(end + 1, close - end - 1));
    return true;
}

// Text that ends in a line end gives an empty last piece, and empty text gives one empty piece.
// The pieces are views, so the text must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (true) {
        const size_t end = text.find('\n', from);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(from));
            return lines;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
}

// Summed in a double, since a long run of digits would overflow an integer; TakeLap then turns
// down laps beyond kLapsAtMost. The input must be digits alone.
double ParseIntDigits(std::string_view digits) {
    double value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// The digits of "(ID)" ending just before `close` (the ')'), or npos when there is no such ID.
size_t IdStart(std::string_view text, size_t close) {
    size_t start = close;
    while (start > 0 && IsDigit(text[start - 1])) {
        --start;
    }
    // For Ann(12) the close is 6 and the walk stops at 4, just after the '('. No digits, or digits
    // without '(' before them, make no ID.
    if (start == close || start == 0 || text[start - 1] != '(') {
        return std::string_view::npos;
    }
    return start;
}

// -?[0-9.]+ at text[*at], moved past.
bool TakeNumberText(std::string_view text, size_t* at, std::string_view* number) {
    const size_t from = *at;
    size_t i = from;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    const size_t digits = i;
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) {
        ++i;
    }
    if (i == digits) {
        return false;
    }
    *number = text.substr(from, i - from);
    *at = i;
    return true;
}

bool TakeDigits(std::string_view text, size_t* at, std::string_view* digits) {
    const size_t from = *at;
    while (*at < text.size() && IsDigit(text[*at])) {
        ++*at;
    }
    *digits = text.substr(from, *at - from);
    return *at > from;
}

bool TakeWord(std::string_view text, size_t* at, std::string_view word) {
    if (text.substr(*at, word.size()) != word) {
        return false;
    }
    *at += word.size();
    return true;
}

// The string_views point into the text given to ReadLapLine, which must outlive them; name and id
// are copies.
struct LapLine {
    std::string name, id;
    std::string_view lap, point, t, et;
};

// NAME(ID) lap=N point=P t=T et=E, the name as long as it can be.
bool ReadLapLine(std::string_view text, LapLine* line) {
    if (HasLineTerminator(text)) {
        return false;
    }
    // Candidates are tried from the right, so the first that reads to the very end of the text has
    // the longest name. In "Ann(3) lap=1(7) lap=2 point=0 t=80.5 et=300" the name is "Ann(3)
    // lap=1" and the ID 7.
    size_t search = text.size();
    while (search > 0) {
        const size_t close = text.rfind(") lap=", search - 1);
        if (close == std::string_view::npos) {
            return false;
        }
        search = close;
        const size_t id = IdStart(text, close);
        if (id == std::string_view::npos) {
            continue;
        }
        size_t at = close + 6;
        LapLine read;
        if (TakeDigits(text, &at, &read.lap) && TakeWord(text, &at, " point=") &&
            TakeDigits(text, &at, &read.point) && TakeWord(text, &at, " t=") &&
            TakeNumberText(text, &at, &read.t) && TakeWord(text, &at, " et=") &&
            TakeNumberText(text, &at, &read.et) && at == text.size()) {
            read.name = std::string(text.substr(0, id - 1));
            read.id = std::string(text.substr(id, close - id));
            *line = read;
            return true;
        }
    }
    return false;
}

enum class PitStep { kEntered, kStopped, kLeft, kExited };

// Finds the step by the words the line ends in, then the ID before them. Each phrase begins with
// the ID's ')', so close is that bracket's place: "Ann(7) entered the pit lane" gives Ann, 7 and
// kEntered. A return to the garage counts as a stop.
bool ReadPitLine(std::string_view text, std::string* name, std::string* id, PitStep* step) {
    if (HasLineTerminator(text)) {
        return false;
    }
    static const std::pair<std::string_view, PitStep> kSteps[] = {
        {") entered the pit lane", PitStep::kEntered},   {") stopped in the pit box", PitStep::kStopped},
        {") returned to the garage", PitStep::kStopped}, {") left the pit box", PitStep::kLeft},
        {") exited the pit lane", PitStep::kExited},
    };
    for (const auto& [words, kind] : kSteps) {
        if (text.size() < words.size() || text.substr(text.size() - words.size()) != words) {
            continue;
        }
        const size_t close = text.size() - words.size();
        const size_t start = IdStart(text, close);
        if (start == std::string_view::npos) {
            return false;
        }
        *name = std::string(text.substr(0, start - 1));
        *id = std::string(text.substr(start, close - start));
        *step = kind;
        return true;
    }
    return false;
}

// Lowers ASCII letters, then looks for stems, so penalty and penalties both match. Drive-through
// may have a space, a hyphen or nothing in the middle; stop-and-go needs "and", '&' or '/' there,
// so "stop go" does not match.
bool SpeaksOfPenalty(std::string_view said) {
    std::string lower(said);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (lower.find("penalt") != std::string::npos || lower.find("disqualif") != std::string::npos) {
        return true;
    }
    // Steps over at most one space or hyphen. The result is never past the end when at is not,
    // which compare needs, as it throws there.
    const auto optional_gap = [&](size_t at) {
        return at < lower.size() && (lower[at] == ' ' || lower[at] == '-') ? at + 1 : at;
    };
    for (size_t at = lower.find("drive"); at != std::string::npos; at = lower.find("drive", at + 1)) {
        if (lower.compare(optional_gap(at + 5), 7, "through") == 0) {
            return true;
        }
    }
    for (size_t at = lower.find("stop"); at != std::string::npos; at = lower.find("stop", at + 1)) {
        size_t i = optional_gap(at + 4);
        if (lower.compare(i, 3, "and") == 0) {
            i += 3;
        } else if (i < lower.size() && (lower[i] == '&' || lower[i] == '/')) {
            i += 1;
        } else {
            continue;
        }
        if (lower.compare(optional_gap(i), 2, "go") == 0) {
            return true;
        }
    }
    return false;
}

// Only lengthens. New slots are NaN, so a lap that was left out reads as not known and not as
// zero.
void Grow(std::vector<double>& values, size_t size) {
    if (values.size() < size) {
        values.resize(size, kNaN);
    }
}

// Makes the car at its first line. The ID is the key and the name is overwritten each time, so the
// latest line's name stands.
HistoryCar& CarOf(RaceHistory& history, const std::string& id, const std::string& name) {
    HistoryCar& car = history.cars[id];
    car.name = name;
    return car;
}

// Lap N is kept at index N - 1, and car.count is the highest lap completed so far. Points 1 and 2
// give the splits of a lap not yet completed, point 0 completes it, and other points are ignored.
// A line with one of these three makes its car known even when its lap is then turned down.
void TakeLap(RaceHistory& history, const LapLine& line) {
    if (line.point == "1" || line.point == "2") {
        const double lap = ParseIntDigits(line.lap);
        const double split = JsParseFloat(line.t);
        HistoryCar& car = CarOf(history, line.id, line.name);
        if (!(lap >= 1) || lap > kLapsAtMost || !std::isfinite(split) ||
            lap <= static_cast<double>(car.count)) {
            return;
        }
        std::vector<double>& splits = line.point == "1" ? car.splits1 : car.splits2;
        const auto index = static_cast<size_t>(lap);
        Grow(splits, index);
        // The first split for a lap and point stands; a later one is ignored.
        if (std::isnan(splits[index - 1])) {
            splits[index - 1] = split;
        }
        return;
    }
    if (line.point != "0") {
        return;
    }
    HistoryCar& car = CarOf(history, line.id, line.name);
    const double lap = ParseIntDigits(line.lap);
    const double lap_time = JsParseFloat(line.t);
    const double time = JsParseFloat(line.et);
    // Laps must rise, but may jump: from count 2, lap 5 sets the count to 5, laps 3 and 4 keep NaN
    // times, and either arriving later is turned down. The upper bound also limits how far one
    // line can enlarge the vectors below.
    if (!(lap >= 1) || lap > kLapsAtMost || static_cast<double>(car.count) >= lap || !std::isfinite(time)) {
        return; // a lap already known
    }
    const auto index = static_cast<size_t>(lap);
    Grow(car.times, index);
    Grow(car.lap_times, index);
    Grow(car.splits1, index);
    Grow(car.splits2, index);
    car.times[index - 1] = time;
    car.lap_times[index - 1] = lap_time;
    car.count = static_cast<long>(lap);
    if (history.laps.size() < index) {
        history.laps.resize(index);
    }
    // Kept sorted by et, walking back from the end: 302 goes between 300 and 305. The test is
    // strict, so equal times keep the order of their lines.
    auto& order = history.laps[index - 1];
    size_t at = order.size();
    while (at > 0 && order[at - 1].first > time) {
        --at;
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), {time, line.id});
}

void TakePit(RaceHistory& history, const std::string& name, const std::string& id, PitStep step, double et) {
    HistoryCar& car = CarOf(history, id, name);
    PitVisit* visit = nullptr;
    // A step other than entering goes to the car's last visit while that has no exit time;
    // otherwise a new visit is opened, as entering does each time. An exit with no visit open
    // therefore makes a visit with only its exit set.
    if (step != PitStep::kEntered && !car.pits.empty() && std::isnan(car.pits.back().exited)) {
        visit = &car.pits.back();
    }
    if (visit == nullptr) {
        // The visit belongs to the lap under way: with 4 laps completed, to lap 5.
        car.pits.push_back({static_cast<double>(car.count) + 1, kNaN, kNaN, kNaN, kNaN});
        visit = &car.pits.back();
    }
    double& slot = step == PitStep::kEntered   ? visit->entered
                   : step == PitStep::kStopped ? visit->stopped
                   : step == PitStep::kLeft    ? visit->left
                                               : visit->exited;
    // A step repeated within one visit replaces the earlier time.
    slot = et;
}

void AddPenalty(RaceHistory& history, double et, std::string text) {
    history.penalties.push_back({et, std::move(text)});
    // One is added at a time, so dropping the oldest once is enough to keep the limit.
    if (history.penalties.size() > kPenaltiesKept) {
        history.penalties.erase(history.penalties.begin());
    }
}

// <Tag attributes>text</Tag>, then only whitespace: the tag, the attributes and the text.
bool ReadStreamLine(std::string_view raw, std::string_view* tag, std::string_view* attributes,
                    std::string_view* text) {
    if (raw.size() < 2 || raw[0] != '<') {
        return false;
    }
    size_t end = 1;
    while (end < raw.size() && IsLetter(raw[end])) {
        ++end;
    }
    if (end == 1 || end >= raw.size()) {
        return false;
    }
    // With no attributes the two ends are the same and *attributes comes out empty. Otherwise
    // whitespace must follow the letters, so Score2 is not read as the tag Score.
    size_t open_end = end;
    if (raw[end] != '>') {
        if (JsSpaceAt(raw.substr(end)) == 0) {
            return false;
        }
        open_end = raw.find('>', end);
        if (open_end == std::string_view::npos) {
            return false;
        }
    }
    *tag = raw.substr(1, end - 1);
    *attributes = raw.substr(end, open_end - end);
    const std::string closing = "</" + std::string(*tag) + ">";
    // What follows the text's closing tag is whitespace alone.
    std::string_view rest = raw.substr(open_end + 1);
    size_t length = rest.size();
    while (length > 0) {
        size_t start = length - 1;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the last character,
        // as whitespace may take several bytes. The space found there must then fill exactly the
        // bytes up to the end.
        while (start > 0 && (static_cast<unsigned char>(rest[start]) & 0xC0) == 0x80) {
            --start;
        }
        if (JsSpaceAt(rest.substr(start, length - start)) != length - start) {
            break;
        }
        length = start;
    }
    rest = rest.substr(0, length);
    if (rest.size() < closing.size() || rest.substr(rest.size() - closing.size()) != closing) {
        return false;
    }
    *text = rest.substr(0, rest.size() - closing.size());
    return !HasLineTerminator(*text);
}

double EtOf(std::string_view attributes) {
    for (size_t at = attributes.find("et=\""); at != std::string_view::npos;
         at = attributes.find("et=\"", at + 1)) {
        // Passes over a longer attribute name with the same ending, such as offset="...".
        if (at > 0 && IsWordChar(attributes[at - 1])) {
            continue;
        }
        const size_t close = attributes.find('"', at + 4);
        if (close == std::string_view::npos) {
            return kNaN;
        }
        return JsParseFloat(attributes.substr(at + 4, close - at - 4));
    }
    return kNaN;
}

// A line that does not fit its tag's form is skipped silently. Penalty lines are kept as they
// stand; a Chat line counts only when it begins with "Race Control:" and SpeaksOfPenalty accepts
// the rest, and it is kept without that prefix.
void TakeLine(RaceHistory& history, std::string_view raw) {
    std::string_view tag, attributes, content;
    if (!ReadStreamLine(raw, &tag, &attributes, &content)) {
        return;
    }
    const double et = EtOf(attributes);
    const std::string text = DecodeXml(content);
    if (tag == "Score") {
        LapLine lap;
        if (ReadLapLine(text, &lap)) {
            TakeLap(history, lap);
        }
        return;
    }
    if (tag == "Pit") {
        std::string name, id;
        PitStep step;
        if (ReadPitLine(text, &name, &id, &step)) {
            TakePit(history, name, id, step, et);
        }
        return;
    }
    if (tag == "Penalty") {
        AddPenalty(history, et, text);
    } else if (tag == "Chat") {
        constexpr std::string_view kRaceControl = "Race Control:";
        std::string_view said = text;
        if (said.substr(0, kRaceControl.size()) != kRaceControl) {
            return;
        }
        said.remove_prefix(kRaceControl.size());
        while (size_t length = JsSpaceAt(said)) {
            said.remove_prefix(length);
        }
        if (!HasLineTerminator(said) && SpeaksOfPenalty(said)) {
            AddPenalty(history, et, std::string(said));
        }
    }
}

} // namespace

std::optional<ScoringRead> ReadScoringLines(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    long last = static_cast<long>(lines.size()) - 1;
    while (last >= 0 && JsTrim(lines[static_cast<size_t>(last)]).empty()) {
        --last;
    }
    // The closing root tag must be the last line that is not blank, so a file cut short is refused
    // before its fields are read.
    if (text.substr(0, 6) != "<?xml " || last < 0 ||
        JsTrim(lines[static_cast<size_t>(last)]) != "</rFactorScoring>") {
        return std::nullopt;
    }
    ScoringRead read;
    bool have_slots = false, in_slot = false, in_info = false, root = false;
    Fields slot;
    for (long i = 1; i < last; ++i) {
        const std::string_view line = JsTrim(lines[static_cast<size_t>(i)]);
        if (line.empty() || line.substr(0, 2) == "<?") {
            continue;
        }
        std::string name, value;
        if (ReadField(line, &name, &value)) {
            if (!in_slot && !in_info) {
                return std::nullopt;
            }
            (in_slot ? slot : read.info)[name] = value;
        } else if (line == "<rFactorScoring>" && !root) {
            root = true;
        } else if (line == "<SessionInfo>" || line == "</SessionInfo>") {
            in_info = line == "<SessionInfo>";
        } else if (line == "<Slots>" && !have_slots) {
            have_slots = true;
        } else if (line == "<Slot>" && have_slots && !in_slot) {
            in_slot = true;
            slot.clear();
        } else if (line == "</Slot>" && in_slot) {
            read.slots.push_back(slot);
            in_slot = false;
        } else if (line != "</Slots>") {
            return std::nullopt;
        }
    }
    // A Slot or SessionInfo left open refuses the file. A Slots element with no Slot in it passes
    // and gives no slots.
    if (!root || in_slot || in_info || !have_slots) {
        return std::nullopt;
    }
    return read;
}

RaceHistory ReadRaceHistory(std::string_view text) {
    RaceHistory history;
    // What follows the last line end may be a line only partly written, so it is left out; text
    // without any line end gives an empty history.
    const size_t end = text.rfind('\n');
    if (end == std::string_view::npos) {
        return history;
    }
    bool in_stream = false;
    for (const std::string_view line : SplitLines(text.substr(0, end))) {
        // The stream's closing tag needs no case of its own: ReadStreamLine finds no letter after
        // its '<', and the line is skipped.
        if (!in_stream) {
            in_stream = JsTrim(line) == "<Stream>";
            continue;
        }
        TakeLine(history, line);
    }
    return history;
}

} // namespace league
