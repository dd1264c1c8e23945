// The rule for the folder's own plain file, and the note of the one second name the plugin makes.
#include "environment/plain_file_rule.h"

namespace {

struct KeptLink {
    FileIdentity identity;
    uint64_t pathKeys[2]; // 0 while nothing is noted
};
// The scoring file's and the stream file's, and the kept files' names in "Sessions", each replaced by
// the next of its own source path.
constexpr int kKeptLinkCount = 4;
KeptLink keptLinks[kKeptLinkCount] = {};
int nextKeptLink = 0;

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
    for (KeptLink& link : keptLinks) {
        if (link.pathKeys[0] == firstPathKey) {
            link = {identity, {firstPathKey, secondPathKey}};
            return;
        }
    }
    keptLinks[nextKeptLink] = {identity, {firstPathKey, secondPathKey}};
    nextKeptLink = (nextKeptLink + 1) % kKeptLinkCount;
}

bool IsKeptLink(FileIdentity identity, uint64_t pathKey) {
    for (const KeptLink& link : keptLinks) {
        if (pathKey != 0 && (link.pathKeys[0] == pathKey || link.pathKeys[1] == pathKey) &&
            link.identity == identity) {
            return true;
        }
    }
    return false;
}

void ForgetKeptLink() {
    for (KeptLink& link : keptLinks) {
        link = KeptLink{};
    }
    nextKeptLink = 0;
}
