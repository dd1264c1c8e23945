// The plugin's layout with a writer that appends each piece in place and checks no room: the buffer
// holds the longest document of its field. Numbers go through the floor's own text (checked against
// the plugin's); host texts through the plugin's conversion, since that defines their bytes.
#include "benchmarks/support/floor_document.h"

#include <stdint.h>
#include <string.h>

#include "benchmarks/support/floor_numbers.h"
#include "publish/document_layout.h"
#include "publish/xml_text.h"

namespace {

// Builds the document left to right; every piece is copied once, straight to its place.
class Writer {
public:
    Writer(char* out, const char* lineEnd)
        : out_(out), start_(out), lineEnd_(lineEnd), lineEndLength_(strlen(lineEnd)) {}

    template <size_t N>
    Writer& Lit(const char (&text)[N]) {
        memcpy(out_, text, N - 1);
        out_ += N - 1;
        return *this;
    }

    Writer& Text(const char* text) {
        size_t length = strlen(text);
        memcpy(out_, text, length);
        out_ += length;
        return *this;
    }

    Writer& Int(int64_t value) {
        char digits[24];
        int count = 0;
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        char* out = out_; // a local pointer, which the stores cannot alias
        if (value < 0) {
            *out++ = '-';
        }
        while (count > 0) {
            *out++ = digits[--count];
        }
        out_ = out;
        return *this;
    }

    Writer& Real(double value, int decimals) {
        out_ = FloorFixedPoint(out_, value, decimals);
        return *this;
    }

    template <size_t N>
    Writer& Host(const char (&field)[N]) {
        out_ = AppendXmlFromHostText(out_, field, N);
        return *this;
    }

    // Stored inline, as the plugin's line writer does: a memcpy call per line is dear under Wine.
    Writer& End() {
        out_[0] = lineEnd_[0];
        if (lineEndLength_ > 1) {
            out_[1] = lineEnd_[1];
        }
        out_ += lineEndLength_;
        return *this;
    }

    size_t Length() const { return static_cast<size_t>(out_ - start_); }

private:
    char* out_;
    char* start_;
    const char* lineEnd_;
    size_t lineEndLength_;
};

// Copies the text between "<tag>" and "</" into value; false when the tag is missing or too long.
bool ReadElement(const char* document, const char* tag, char* value, size_t capacity) {
    const char* start = strstr(document, tag);
    if (start == nullptr) {
        return false;
    }
    start += strlen(tag);
    const char* end = strstr(start, "</");
    if (end == nullptr || static_cast<size_t>(end - start) >= capacity) {
        return false;
    }
    memcpy(value, start, static_cast<size_t>(end - start));
    value[end - start] = '\0';
    return true;
}

} // namespace

bool ReadDocumentConstants(const char* document, RunState& state) {
    return ReadElement(document, "<rFactorVersion>", state.hostVersionText, sizeof state.hostVersionText) &&
           ReadElement(document, "<PluginVersion>", state.pluginVersionText,
                       sizeof state.pluginVersionText) &&
           ReadElement(document, "<ServerStart>", state.serverStartTime, sizeof state.serverStartTime) &&
           ReadElement(document, "<SessionStart>", state.sessionStartTime, sizeof state.sessionStartTime);
}

size_t ScoringDocumentCapacity(int cars) {
    // A line holds at most one host text (5 bytes per byte) or three numbers of 320 characters.
    constexpr size_t kHead = 40 * 1100;
    constexpr size_t kSlot = 64 * 1100; // 37 lines today, and room for more elements
    return kHead + kSlot * static_cast<size_t>(cars < 0 ? 0 : cars);
}

size_t FormatScoringDocument(char* out, const HostScoringRecord& record, const RunState& state,
                             const char* lineEnd) {
    Writer w(out, lineEnd);
    WriteHead(w, state, record, record.vehicleCount);
    for (int32_t i = 0; i < record.vehicleCount; ++i) {
        WriteSlot(w, i, record.vehicles[i]);
    }
    WriteTail(w);
    return w.Length();
}
