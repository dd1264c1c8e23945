// Windows shows a reparse point (a symbolic link, a junction) opened as itself in its attributes,
// and a hard link in the count of names. Wine shows neither for a symbolic link to a file: it
// follows the link everywhere, and only the name it reports for the open file is the target's. So
// the file's final name must also be its folder's final name and its own. That look costs two
// server requests and an open under Wine (where it also fails for a path longer than MAX_PATH:
// Wine's GetFinalPathNameByHandleW answers ERROR_MORE_DATA to any buffer). A file this backend left
// at a path and finds as it left it (the same size and change time) is not looked at again, so an
// open costs two cheap queries. The file's identity (GetFileInformationByHandle) is asked for only
// where the kept link may be at stake: under Wine that query costs some 600 us, a basic one 1 us.
#include "environment/plain_file_win32.h"

#include "environment/wide_path_win32.h"

namespace {

// The files this backend left, by the key of their path, as it left them: the log and the two
// stream files are appended to, the scoring file replaced; one more for a profile's files beside
// the flat.
struct KnownFile {
    uint64_t pathKey; // 0 for a free entry
    unsigned long long size;
    LONGLONG changeTime;
};
constexpr int kKnownFileCount = 5;
KnownFile knownFiles[kKnownFileCount];
int nextKnownFile = 0;

bool StandardInfo(HANDLE file, FILE_STANDARD_INFO* info) {
    return GetFileInformationByHandleEx(file, FileStandardInfo, info, sizeof *info) != 0;
}

bool BasicInfo(HANDLE file, FILE_BASIC_INFO* info) {
    return GetFileInformationByHandleEx(file, FileBasicInfo, info, sizeof *info) != 0;
}

bool KnownAt(uint64_t pathKey, unsigned long long size, LONGLONG changeTime) {
    for (const KnownFile& known : knownFiles) {
        if (known.pathKey == pathKey) {
            return known.size == size && known.changeTime == changeTime;
        }
    }
    return false;
}

void NoteKnown(uint64_t pathKey, unsigned long long size, LONGLONG changeTime) {
    for (KnownFile& known : knownFiles) {
        if (known.pathKey == pathKey) {
            known = {pathKey, size, changeTime};
            return;
        }
    }
    knownFiles[nextKnownFile] = {pathKey, size, changeTime};
    nextKnownFile = (nextKnownFile + 1) % kKnownFileCount;
}

// Only a file with exactly the kept link's two names asks for its identity.
bool IsTheKeptLink(HANDLE file, DWORD links, uint64_t pathKey) {
    FileIdentity identity = {};
    return links == 2 && pathKey != 0 && IdentityOf(file, &identity) && IsKeptLink(identity, pathKey);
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
        // The folder by its name without the separator after it: the long form ("\\?\") takes a
        // name as it stands. A drive's root keeps its separator.
        size_t folderLength = leaf > 1 && path[leaf - 2] != L':' ? leaf - 1 : leaf;
        for (size_t i = 0; i < folderLength; ++i) {
            folderPath[i] = path[i];
        }
        folderPath[folderLength] = L'\0';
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
    FILE_BASIC_INFO basic;
    if (!StandardInfo(file, &standard) || !BasicInfo(file, &basic)) {
        return false;
    }
    *size = static_cast<unsigned long long>(standard.EndOfFile.QuadPart);
    LONGLONG changeTime = basic.ChangeTime.QuadPart;
    PlainFileFacts facts = {
        standard.Directory != 0,
        (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
        standard.NumberOfLinks,
        IsTheKeptLink(file, standard.NumberOfLinks, pathKey),
        pathKey != 0 && KnownAt(pathKey, *size, changeTime),
        NameLook::kNotLooked,
    };
    PlainFileVerdict verdict = JudgePlainFile(facts);
    if (verdict == PlainFileVerdict::kLookAtName) {
        facts.name = NamedAsItsFolder(file, path) ? NameLook::kSame : NameLook::kOther;
        verdict = JudgePlainFile(facts);
        if (verdict == PlainFileVerdict::kPlain && pathKey != 0) {
            NoteKnown(pathKey, *size, changeTime);
        }
    }
    *isFolder = verdict == PlainFileVerdict::kFolder;
    return verdict == PlainFileVerdict::kPlain;
}

bool IsSecondNameOf(HANDLE file, const wchar_t* path, const wchar_t* documentPath, bool* isFolder) {
    FILE_STANDARD_INFO standard;
    FILE_BASIC_INFO basic;
    if (!StandardInfo(file, &standard) || !BasicInfo(file, &basic)) {
        return false;
    }
    FileIdentity identity = {};
    FileIdentity documentIdentity = {};
    bool secondName = standard.NumberOfLinks == 2 && IdentityOf(file, &identity) &&
                      IdentityAt(documentPath, &documentIdentity) && identity == documentIdentity;
    PlainFileFacts facts = {
        standard.Directory != 0,
        (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
        standard.NumberOfLinks,
        secondName,
        false,
        NameLook::kNotLooked,
    };
    PlainFileVerdict verdict = JudgePlainFile(facts);
    if (verdict == PlainFileVerdict::kLookAtName) {
        facts.name = NamedAsItsFolder(file, path) ? NameLook::kSame : NameLook::kOther;
        verdict = JudgePlainFile(facts);
    }
    *isFolder = verdict == PlainFileVerdict::kFolder;
    return verdict == PlainFileVerdict::kPlain && secondName;
}

void NoteOwnFile(HANDLE file, uint64_t pathKey, unsigned long long size) {
    FILE_BASIC_INFO basic;
    if (BasicInfo(file, &basic)) {
        NoteKnown(pathKey, size, basic.ChangeTime.QuadPart);
    }
}

bool IdentityAt(const wchar_t* path, FileIdentity* identity) {
    HANDLE file =
        CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILE_BASIC_INFO basic;
    bool found = BasicInfo(file, &basic) && (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                 IdentityOf(file, identity);
    CloseHandle(file);
    return found;
}

bool IdentityOf(HANDLE file, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info) == 0) {
        return false;
    }
    *identity = {info.dwVolumeSerialNumber,
                 (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}
