// The player file name comes from outside and becomes a folder name beneath "Zolvarin", so it must
// never name anything but one folder there: not "..", not another drive, not a device.
#include "environment/profile_name.h"

#include <string.h>

#include "environment/file_name_match.h"
#include "environment/temporary_names.h"
#include "environment/utf8_text.h"

namespace {

bool IsForbiddenInName(unsigned char c) {
    return c < 0x20 || strchr("\\/:*?\"<>|", c) != nullptr;
}

// Windows takes the superscripts 1, 2 and 3 for digits of COM and LPT device names as well, whether
// the 8-bit text reaches it in Windows-1252 or in UTF-8.
bool IsDeviceNumber(const unsigned char* text, size_t length) {
    auto superscript = [](unsigned char c) { return c == 0xB9 || c == 0xB2 || c == 0xB3; };
    if (length == 1) {
        return (text[0] >= '0' && text[0] <= '9') || superscript(text[0]);
    }
    return length == 2 && text[0] == 0xC2 && superscript(text[1]);
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9 name devices, with or without
// an extension.
bool IsReservedDeviceName(const char* name) {
    size_t stem = strcspn(name, ".");
    while (stem > 0 && name[stem - 1] == ' ') {
        --stem;
    }
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (SameFileName(name, stem, device)) {
            return true;
        }
    }
    return stem > 3 && (SameFileName(name, 3, "COM") || SameFileName(name, 3, "LPT")) &&
           IsDeviceNumber(reinterpret_cast<const unsigned char*>(name) + 3, stem - 3);
}

// The plugin's own files and folders in "Zolvarin", its temporary files in every form among them: a
// profile folder of the same name could never be made, or would keep the file from being made (or
// would be the kept sessions' folder).
bool IsPluginFileName(const char* name) {
    if (IsPluginTemporaryName(name)) {
        return true;
    }
    static const char* const kFiles[] = {
        "Zolvarin.log",           "CurrentScoring.xml",    "CurrentStream.xml", "CurrentStreamFiltered.xml",
        "LastSessionScoring.xml", "LastSessionStream.xml", "Zolvarin.lock",     "Sessions",
    };
    for (const char* file : kFiles) {
        if (SameFileName(name, strlen(name), file)) {
            return true;
        }
    }
    return false;
}

} // namespace

void MakeProfileFolderName(const char* field, size_t capacity, char* destination,
                           size_t destinationCapacity) {
    // Room for a leading "_" and the zero; a name cut to fit keeps its characters whole.
    size_t fieldLength = 0;
    while (fieldLength < capacity && field[fieldLength] != '\0') {
        ++fieldLength;
    }
    size_t length = WholeCharacters(field, fieldLength, destinationCapacity - 2);
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(field[i]);
        destination[i] = IsForbiddenInName(c) ? '_' : static_cast<char>(c);
    }
    destination[length] = '\0';
    // Windows drops trailing dots and blanks, so "x." and "x" would be one folder, and "." or ".."
    // would leave the level altogether.
    for (size_t i = length; i > 0 && (destination[i - 1] == '.' || destination[i - 1] == ' '); --i) {
        destination[i - 1] = '_';
    }
    if (IsReservedDeviceName(destination) || IsPluginFileName(destination)) {
        memmove(destination + 1, destination, length + 1);
        destination[0] = '_';
    }
}
