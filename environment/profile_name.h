// Turns the host's player file name into the name of the profile's output folder.
#pragma once

#include <stddef.h>

// Copies the text of a host field (read no further than capacity, terminated or not) into
// destination as a name that is one valid folder level on Windows: separators, drive colons, the
// characters Windows forbids in names and control characters become "_", a name of dots only or
// with a trailing dot or blank gets "_" in their place, and a reserved device name or the name of one
// of the plugin's own files in "Zolvarin" (in any case) gets a leading "_".
// Ordinary names pass byte for byte. The field is UTF-8 (hostTextToUtf8 makes it so): a name longer
// than destinationCapacity - 2 bytes is cut between characters.
void MakeProfileFolderName(const char* field, size_t capacity, char* destination, size_t destinationCapacity);
