// The pieces of a line: bounded copies, digits, and the conversions written in place.
#include "publish/line_writer.h"

static_assert(LineWriter::kLineCapacity > 3 * kLongestFixedPoint + 100 &&
              LineWriter::kLineCapacity > kLongestXmlText + 100);
// Room() keeps one byte free for the line end; a two-byte one takes one more of the file's room.
static_assert(LineWriter::kLineCapacity + 1 <= DocumentFile::kLineRoom);

LineWriter& LineWriter::Bytes(const char* bytes, size_t count) {
    size_t taken = count < Room() ? count : Room();
    memcpy(line_ + length_, bytes, taken);
    length_ += taken;
    return *this;
}

LineWriter& LineWriter::Int(int64_t value) {
    char digits[21];
    char* end = digits + sizeof digits;
    char* start = end;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--start = '-';
    }
    size_t count = static_cast<size_t>(end - start);
    if (Room() < sizeof digits) {
        return Bytes(start, count);
    }
    for (size_t i = 0; i < count; ++i) {
        line_[length_ + i] = start[i];
    }
    length_ += count;
    return *this;
}

LineWriter& LineWriter::Real(double value, int decimals) {
    if (Room() >= static_cast<size_t>(kLongestFixedPoint)) {
        length_ = static_cast<size_t>(AppendFixed(line_ + length_, value, decimals) - line_);
        return *this;
    }
    return Text(FixedPoint(value, decimals).text);
}

LineWriter& LineWriter::HostText(const char* field, size_t capacity) {
    if (Room() >= kLongestXmlText) {
        length_ = static_cast<size_t>(AppendXmlFromHostText(line_ + length_, field, capacity) - line_);
        return *this;
    }
    return Text(XmlFromHostText(field, capacity).text);
}
