// The one comparison of names in a folder, for the plugin's own names and the devices.
#include "environment/file_name_match.h"

#include <ctype.h>
#include <string.h>

bool SameFileName(const char* text, size_t length, const char* word) {
    if (strlen(word) != length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (toupper(static_cast<unsigned char>(text[i])) != toupper(static_cast<unsigned char>(word[i]))) {
            return false;
        }
    }
    return true;
}
