// The pieces of a line: bounded copies, digits, and the conversions written in place.
#include "publish/line_writer.h"

static_assert(LineWriter::kLineCapacity > 3 * kLongestFixedPoint + 100 &&
              LineWriter::kLineCapacity > kLongestXmlText + 100);
// Room() keeps one byte free for the line end; a two-byte one takes one more of the file's room.
static_assert(LineWriter::kLineCapacity + 1 <= DocumentFile::kLineRoom);

LineWriter::LineWriter(DocumentFile& file) : file_(file) {
    const char* lineEnd = file.LineEnd();
    lineEnd_[0] = lineEnd[0];
    lineEnd_[1] = lineEnd[0] != '\0' ? lineEnd[1] : '\0';
    start_ = line_ = file.Reserve(kLineCapacity + 1);
    roomEnd_ = start_ + file.FreeRoom();
}

char* LineWriter::Renew(char* lineStart) {
    file_.Commit(static_cast<size_t>(lineStart - start_));
    start_ = file_.Reserve(kLineCapacity + 1);
    roomEnd_ = start_ + file_.FreeRoom();
    return start_;
}

LineWriter& LineWriter::Bytes(const char* bytes, size_t count) {
    size_t taken = count < Room() ? count : Room();
    memcpy(line_ + length_, bytes, taken);
    length_ += taken;
    return *this;
}

LineWriter& LineWriter::CutInt(bool negative, const char* digits, size_t count) {
    char ordered[21];
    size_t length = 0;
    if (negative) {
        ordered[length++] = '-';
    }
    while (count > 0) {
        ordered[length++] = digits[--count];
    }
    return Bytes(ordered, length);
}

LineWriter& LineWriter::HostText(const char* field, size_t capacity) {
    if (Room() >= kLongestXmlText) {
        length_ = static_cast<size_t>(AppendXmlFromHostText(line_ + length_, field, capacity) - line_);
        return *this;
    }
    return Text(XmlFromHostText(field, capacity).text);
}
