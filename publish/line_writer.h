// Composes one line of a document from its fixed pieces, left to right, each copied once straight to
// its place in the file's buffer, and hands the finished line to the file: the document is written
// line by line. Numbers and host texts go through the documents' own conversions.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "publish/document_file.h"
#include "publish/real_text.h"
#include "publish/xml_text.h"

class LineWriter {
public:
    // The longest line the fixed formats give is three numbers of kLongestFixedPoint characters, or
    // one escaped host text, with their tags; a piece that would not fit is cut, never written past.
    static constexpr size_t kLineCapacity = 2048;
    static_assert(kLineCapacity <= DocumentFile::kLineRoom);

    explicit LineWriter(DocumentFile& file) : file_(file), line_(file.Reserve(kLineCapacity + 1)) {}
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
    LineWriter& Int(int64_t value);
    // A real number with 1, 2 or 3 decimals, as FixedPoint writes it.
    LineWriter& Real(double value, int decimals);
    // A host text field, read no further than its own capacity, as element content.
    template <size_t N>
    LineWriter& Host(const char (&field)[N]) {
        return HostText(field, N);
    }
    // Ends the line with the platform's line end and hands it to the file; the writer goes on with
    // the next line.
    void End() {
        const char* lineEnd = file_.LineEnd();
        line_[length_++] = lineEnd[0];
        if (lineEnd[0] != '\0' && lineEnd[1] != '\0') {
            line_[length_++] = lineEnd[1];
        }
        file_.Commit(length_);
        length_ = 0;
        line_ = file_.Reserve(kLineCapacity + 1);
    }

private:
    size_t Room() const { return kLineCapacity - 1 - length_; }
    LineWriter& Bytes(const char* bytes, size_t count);
    LineWriter& HostText(const char* field, size_t capacity);

    DocumentFile& file_;
    char* line_;
    size_t length_ = 0;
};
