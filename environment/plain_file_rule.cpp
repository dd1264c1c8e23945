// The rule for the folder's own plain file, and the note of the one second name the plugin makes.
#include "environment/plain_file_rule.h"

namespace {

struct KeptLink {
    FileIdentity identity;
    uint64_t pathKeys[2]; // 0 while nothing is noted
};
KeptLink keptLink = {};

} // namespace

PlainFileVerdict JudgePlainFile(const PlainFileFacts& facts) {
    if (facts.folder) {
        return PlainFileVerdict::kFolder;
    }
    bool ownNames = facts.links == 1 || (facts.links == 2 && facts.keptLink);
    if (facts.reparsePoint || !ownNames) {
        return PlainFileVerdict::kNotPlain;
    }
    if (facts.knownHere) {
        return PlainFileVerdict::kPlain;
    }
    switch (facts.name) {
    case NameLook::kSame:
        return PlainFileVerdict::kPlain;
    case NameLook::kOther:
        return PlainFileVerdict::kNotPlain;
    case NameLook::kNotLooked:
        break;
    }
    return PlainFileVerdict::kLookAtName;
}

void NoteKeptLink(FileIdentity identity, uint64_t firstPathKey, uint64_t secondPathKey) {
    keptLink = {identity, {firstPathKey, secondPathKey}};
}

bool IsKeptLink(FileIdentity identity, uint64_t pathKey) {
    return pathKey != 0 && (keptLink.pathKeys[0] == pathKey || keptLink.pathKeys[1] == pathKey) &&
           keptLink.identity == identity;
}

void ForgetKeptLink() {
    keptLink = KeptLink{};
}
