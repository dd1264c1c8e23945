// Bounded formatted printing shared by every operation that composes a text.
#include "environment/text_format.h"

void FormatTextIntoV(char* destination, unsigned capacity, const char* format, va_list arguments) {
    if (capacity == 0) {
        return;
    }
    if (vsnprintf(destination, capacity, format, arguments) < 0) {
        destination[0] = '\0';
    }
}

void FormatTextInto(char* destination, unsigned capacity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    FormatTextIntoV(destination, capacity, format, arguments);
    va_end(arguments);
}
