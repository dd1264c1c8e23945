// Composes one line of a document from its fixed pieces, left to right, each copied once straight to
// its place, and hands the finished line to the open file: the document is written line by line and
// never assembled in memory. Numbers and host texts go through the documents' own conversions.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "publish/document_file.h"
#include "publish/real_text.h"
#include "publish/xml_text.h"

class LineWriter {
public:
    explicit LineWriter(DocumentFile& file) : file_(file) {}
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // A piece of the fixed format.
    template <size_t N>
    LineWriter& Lit(const char (&text)[N]) {
        return Bytes(text, N - 1);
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
    // Ends the line with "\n" and hands it to the file.
    void End();

private:
    LineWriter& Bytes(const char* bytes, size_t count);
    LineWriter& HostText(const char* field, size_t capacity);

    DocumentFile& file_;
    size_t length_ = 0;
};
