// The line lives in one static buffer: lines are written on the host's thread, one at a time, and a
// buffer of this size on the stack would need the stack probe __chkstk, which Windows exports from
// ntdll only.
#include "publish/line_writer.h"

namespace {

// The longest line the fixed formats give is three numbers of kLongestFixedPoint characters, or one
// escaped host text, with their tags; a piece that would not fit is cut, never written past the end.
constexpr size_t kLineCapacity = 2048;
static_assert(kLineCapacity > 3 * kLongestFixedPoint + 100 && kLineCapacity > kLongestXmlText + 100);

char line[kLineCapacity];

} // namespace

LineWriter& LineWriter::Bytes(const char* bytes, size_t count) {
    size_t room = kLineCapacity - 1 - length_;
    size_t taken = count < room ? count : room;
    memcpy(line + length_, bytes, taken);
    length_ += taken;
    return *this;
}

LineWriter& LineWriter::Int(int64_t value) {
    char digits[20];
    size_t count = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        Bytes("-", 1);
    }
    char ordered[20];
    for (size_t i = 0; i < count; ++i) {
        ordered[i] = digits[count - 1 - i];
    }
    return Bytes(ordered, count);
}

LineWriter& LineWriter::Real(double value, int decimals) {
    if (kLineCapacity - 1 - length_ >= static_cast<size_t>(kLongestFixedPoint)) {
        length_ = static_cast<size_t>(AppendFixed(line + length_, value, decimals) - line);
        return *this;
    }
    return Text(FixedPoint(value, decimals).text);
}

LineWriter& LineWriter::HostText(const char* field, size_t capacity) {
    if (kLineCapacity - 1 - length_ >= kLongestXmlText) {
        length_ = static_cast<size_t>(AppendXmlFromHostText(line + length_, field, capacity) - line);
        return *this;
    }
    return Text(XmlFromHostText(field, capacity).text);
}

void LineWriter::End() {
    line[length_++] = '\n';
    file_.Write(line, length_);
    length_ = 0;
}
