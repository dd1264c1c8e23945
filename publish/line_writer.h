// Composes the lines of a document from their fixed pieces, left to right, each copied once straight
// to its place in the file's buffer; finished lines are handed to the file when the writer goes back
// to it for room, and when it ends. Numbers and host texts go through the documents' own conversions.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "publish/document_file.h"
#include "publish/fixed_point.h"
#include "publish/xml_text.h"

class LineWriter {
public:
    // The longest line the fixed formats give is three numbers of kLongestFixedPoint characters, or
    // one escaped host text, with their tags; a piece that would not fit is cut, never written past.
    static constexpr size_t kLineCapacity = 2048;
    static_assert(kLineCapacity <= DocumentFile::kLineRoom);

    explicit LineWriter(DocumentFile& file);
    // Hands the finished lines to the file; a line not ended is left out.
    ~LineWriter() { file_.Commit(static_cast<size_t>(line_ - start_)); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // A piece of the fixed format.
    template <size_t N>
    LineWriter& Lit(const char (&text)[N]) {
        if (Room() < N - 1) {
            return Bytes(text, N - 1);
        }
        memcpy(line_ + length_, text, N - 1);
        length_ += N - 1;
        return *this;
    }
    // A text of the run state, as it stands.
    LineWriter& Text(const char* text) { return Bytes(text, strlen(text)); }
    // A whole number in decimal, after widening by its signedness.
    LineWriter& Int(int64_t value) {
        char digits[20];
        size_t count = 0;
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (Room() < count + 1) {
            return CutInt(value < 0, digits, count);
        }
        // Through a local pointer: a store through the line's char pointer could alias the members,
        // which the compiler would then read again after every digit.
        char* at = line_ + length_;
        if (value < 0) {
            *at++ = '-';
        }
        while (count > 0) {
            *at++ = digits[--count];
        }
        length_ = static_cast<size_t>(at - line_);
        return *this;
    }
    // A real number with 1, 2 or 3 decimals, as FixedPoint writes it.
    // The decimals are a constant where it is called, so that the switch folds to one instance.
    LineWriter& Real(double value, int decimals) {
        if (Room() < static_cast<size_t>(kLongestFixedPoint)) {
            return Text(FixedPoint(value, decimals).text);
        }
        char* at = line_ + length_;
        switch (decimals) {
        case 1:
            at = AppendFixedPoint<1>(at, value);
            break;
        case 2:
            at = AppendFixedPoint<2>(at, value);
            break;
        case 3:
            at = AppendFixedPoint<3>(at, value);
            break;
        default:
            at = AppendFixedPoint(at, value, decimals);
        }
        length_ = static_cast<size_t>(at - line_);
        return *this;
    }
    // A host text field, read no further than its own capacity, as element content.
    template <size_t N>
    LineWriter& Host(const char (&field)[N]) {
        return HostText(field, N);
    }
    // Ends the line with the platform's line end; the writer goes on with the next line. The file's
    // room is taken whole, and asked for again only when less than a line's worth is left of it.
    void End() {
        char first = lineEnd_[0];
        char second = lineEnd_[1];
        char* at = line_ + length_;
        *at++ = first;
        if (second != '\0') {
            *at++ = second;
        }
        if (static_cast<size_t>(roomEnd_ - at) < kLineCapacity + 1) {
            at = Renew(at);
        }
        line_ = at;
        length_ = 0;
    }

private:
    size_t Room() const { return kLineCapacity - 1 - length_; }
    char* Renew(char* lineStart);
    LineWriter& Bytes(const char* bytes, size_t count);
    // The digits of Int (lowest first) where they do not all fit.
    LineWriter& CutInt(bool negative, const char* digits, size_t count);
    LineWriter& HostText(const char* field, size_t capacity);

    DocumentFile& file_;
    char lineEnd_[2]; // one character, then '\0', or two
    char* start_;     // of the lines not yet handed to the file
    char* line_;      // of the line being composed
    size_t length_ = 0;
    char* roomEnd_; // of the room taken from the file
};
