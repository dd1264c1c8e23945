// Bounded formatted printing shared by every operation that composes a text.
#include "environment/text_format.h"

void FormatTextIntoV(char* destination, size_t capacity, const char* format, va_list arguments) {
    if (capacity == 0) {
        return;
    }
    if (vsnprintf(destination, capacity, format, arguments) < 0) {
        destination[0] = '\0';
    }
}
