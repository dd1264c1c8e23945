// Windows shows a reparse point (a symbolic link, a junction) opened as itself in its attributes,
// and a hard link in the count of names. Wine shows neither for a symbolic link to a file: it
// follows the link everywhere, and only the name it reports for the open file is the target's. So
// the file's final name must also be its folder's final name and its own. That look costs two
// server requests and an open under Wine; a file this backend wrote last and finds unchanged (the
// same size and change time) is not looked at again.
#include "environment/plain_file_win32.h"

#include "environment/text_hash.h"
#include "environment/wide_path_win32.h"

namespace {

struct KnownFile {
    uint64_t pathKey; // 0 for a free entry
    unsigned long long size;
    LONGLONG changeTime;
};

// The log and the two stream files are appended to; one more for a profile's files beside the flat.
constexpr int kKnownFileCount = 4;
KnownFile knownFiles[kKnownFileCount];
int nextKnownFile = 0;

bool StandardInfo(HANDLE file, FILE_STANDARD_INFO* info) {
    return GetFileInformationByHandleEx(file, FileStandardInfo, info, sizeof *info) != 0;
}

bool ChangeTime(HANDLE file, LONGLONG* changeTime) {
    FILE_BASIC_INFO info;
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info) == 0) {
        return false;
    }
    *changeTime = info.ChangeTime.QuadPart;
    return true;
}

KnownFile* Known(uint64_t pathKey) {
    for (KnownFile& known : knownFiles) {
        if (known.pathKey == pathKey) {
            return &known;
        }
    }
    return nullptr;
}

size_t Length(const wchar_t* text) {
    size_t length = 0;
    while (text[length] != L'\0') {
        ++length;
    }
    return length;
}

bool SameText(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength) {
    return CompareStringOrdinal(a, static_cast<int>(aLength), b, static_cast<int>(bLength), TRUE) ==
           CSTR_EQUAL;
}

// The final name of the open file is the final name of the folder its path names, then its own name.
bool NamedAsItsFolder(HANDLE file, const wchar_t* path) {
    size_t length = Length(path);
    size_t leaf = length;
    while (leaf > 0 && path[leaf - 1] != L'\\') {
        --leaf;
    }
    static wchar_t folderPath[kWidePathCapacity];
    static wchar_t folderName[kWidePathCapacity];
    static wchar_t fileName[kWidePathCapacity];
    if (leaf == 0) {
        folderPath[0] = L'.';
        folderPath[1] = L'\0';
    } else {
        for (size_t i = 0; i < leaf; ++i) {
            folderPath[i] = path[i];
        }
        folderPath[leaf] = L'\0';
    }
    HANDLE folder =
        CreateFileW(folderPath, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD folderLength =
        GetFinalPathNameByHandleW(folder, folderName, kWidePathCapacity, FILE_NAME_NORMALIZED);
    CloseHandle(folder);
    DWORD fileLength = GetFinalPathNameByHandleW(file, fileName, kWidePathCapacity, FILE_NAME_NORMALIZED);
    if (folderLength == 0 || folderLength >= kWidePathCapacity || fileLength == 0 ||
        fileLength >= kWidePathCapacity) {
        return false;
    }
    size_t separator = folderName[folderLength - 1] == L'\\' ? 0 : 1; // a drive's root ends in "\"
    size_t leafLength = length - leaf;
    return fileLength == folderLength + separator + leafLength &&
           SameText(fileName, folderLength, folderName, folderLength) &&
           (separator == 0 || fileName[folderLength] == L'\\') &&
           SameText(fileName + folderLength + separator, leafLength, path + leaf, leafLength);
}

} // namespace

bool IsOwnPlainFile(HANDLE file, const wchar_t* path, uint64_t pathKey, unsigned long long* size,
                    bool* isFolder) {
    FILE_STANDARD_INFO standard;
    LONGLONG changeTime = 0;
    if (!StandardInfo(file, &standard)) {
        return false;
    }
    *isFolder = standard.Directory != 0;
    if (standard.Directory || standard.NumberOfLinks != 1 || !ChangeTime(file, &changeTime)) {
        return false;
    }
    *size = static_cast<unsigned long long>(standard.EndOfFile.QuadPart);
    KnownFile* known = pathKey != 0 ? Known(pathKey) : nullptr;
    if (known != nullptr && known->size == *size && known->changeTime == changeTime) {
        return true;
    }
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) == 0 ||
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 || !NamedAsItsFolder(file, path)) {
        return false;
    }
    if (pathKey != 0) {
        NoteOwnFile(file, pathKey);
    }
    return true;
}

void NoteOwnFile(HANDLE file, uint64_t pathKey) {
    FILE_STANDARD_INFO standard;
    LONGLONG changeTime = 0;
    if (!StandardInfo(file, &standard) || !ChangeTime(file, &changeTime)) {
        return;
    }
    KnownFile* known = Known(pathKey);
    if (known == nullptr) {
        known = &knownFiles[nextKnownFile];
        nextKnownFile = (nextKnownFile + 1) % kKnownFileCount;
    }
    *known = {pathKey, static_cast<unsigned long long>(standard.EndOfFile.QuadPart), changeTime};
}

uint64_t PathKey(const char* path) {
    uint64_t key = kTextHashStart;
    for (const char* c = path; *c != '\0'; ++c) {
        key = TextHashStep(key, static_cast<unsigned char>(*c));
    }
    return key != 0 ? key : 1;
}
