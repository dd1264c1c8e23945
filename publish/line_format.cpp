// A small printf for the documents' fixed formats. Anything it does not know is copied as it stands,
// so a wrong format shows in the output instead of reading an argument that is not there.
#include "publish/line_format.h"

#include <stdint.h>
#include <string.h>

#include "publish/real_text.h"

namespace {

class Output {
public:
    Output(char* out, size_t capacity) : out_(out), last_(capacity - 1) {}

    void Byte(char c) {
        if (length_ < last_) {
            out_[length_++] = c;
        }
    }

    void Bytes(const char* text, size_t count) {
        size_t room = last_ - length_;
        size_t taken = count < room ? count : room;
        memcpy(out_ + length_, text, taken);
        length_ += taken;
    }

    void Text(const char* text) { Bytes(text, strlen(text)); }

    void Fixed(double value, int decimals) {
        if (last_ - length_ >= static_cast<size_t>(kLongestFixedPoint)) {
            length_ = static_cast<size_t>(AppendFixed(out_ + length_, value, decimals) - out_);
        } else {
            Text(FixedPoint(value, decimals).text); // cut at the capacity like any text
        }
    }

    void Unsigned(uint32_t value) {
        char digits[10];
        size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) {
            Byte(digits[--count]);
        }
    }

    void Signed(int32_t value) {
        if (value < 0) {
            Byte('-');
            Unsigned(0u - static_cast<uint32_t>(value));
        } else {
            Unsigned(static_cast<uint32_t>(value));
        }
    }

    size_t Finish() {
        out_[length_] = '\0';
        return length_;
    }

private:
    char* out_;
    size_t last_;
    size_t length_ = 0;
};

// The conversion at format (just after "%"); returns how many format characters it took.
size_t Convert(Output& out, const char* format, va_list& arguments) {
    switch (format[0]) {
    case 'd':
        out.Signed(va_arg(arguments, int));
        return 1;
    case 'u':
        out.Unsigned(va_arg(arguments, unsigned));
        return 1;
    case 's':
        out.Text(va_arg(arguments, const char*));
        return 1;
    case '%':
        out.Byte('%');
        return 1;
    case '.':
        if (format[1] >= '1' && format[1] <= '3' && format[2] == 'f') {
            out.Fixed(va_arg(arguments, double), format[1] - '0');
            return 3;
        }
        break;
    default:
        break;
    }
    out.Byte('%');
    return 0;
}

} // namespace

size_t FormatLineV(char* out, size_t capacity, const char* format, va_list arguments) {
    Output output(out, capacity);
    va_list pending;
    va_copy(pending, arguments);
    while (*format != '\0') {
        const char* percent = strchr(format, '%');
        if (percent == nullptr) {
            output.Text(format);
            break;
        }
        output.Bytes(format, static_cast<size_t>(percent - format));
        format = percent + 1;
        format += Convert(output, format, pending);
    }
    va_end(pending);
    return output.Finish();
}
