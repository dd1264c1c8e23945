// Publishes the result stream straight from the host's text: lines are found by their bounds rather
// than by cutting a copy, so a text of any length reaches both files whole, nothing is allocated,
// and the host's text is never changed.
#include "publish/result_stream.h"

#include <stdio.h>
#include <string.h>

#include "environment/event_log.h"
#include "environment/platform.h"
#include "environment/run_state.h"

namespace {

constexpr char kScoreNode[] = "<Score";
constexpr size_t kScoreNodeLength = sizeof kScoreNode - 1;

bool HoldsScoreNode(const char* line, size_t length) {
    for (size_t i = 0; i + kScoreNodeLength <= length; ++i) {
        if (memcmp(line + i, kScoreNode, kScoreNodeLength) == 0) {
            return true;
        }
    }
    return false;
}

// fprintf's precision is an int; a longer line goes out in pieces.
void WriteSpan(FILE* file, const char* text, size_t length) {
    constexpr size_t kLargestPiece = 1u << 30;
    while (length > 0) {
        size_t piece = length < kLargestPiece ? length : kLargestPiece;
        fprintf(file, "%.*s", static_cast<int>(piece), text);
        text += piece;
        length -= piece;
    }
}

void AppendWholeText(const char* text) {
    FILE* file = Platform().openFile(run.streamPath, "a");
    if (file == nullptr) {
        return;
    }
    fprintf(file, "%s", text);
    fflush(file);
    fclose(file);
}

} // namespace

bool FilterResultStream(const char* text) {
    try {
        FILE* file = Platform().openFile(run.filteredStreamPath, "a");
        if (file == nullptr) {
            return true;
        }
        for (const char* line = text; *line != '\0';) {
            size_t length = strcspn(line, "\n");
            if (length > 0 && !HoldsScoreNode(line, length)) {
                WriteSpan(file, line, length);
                fprintf(file, "\n");
            }
            line += length;
            if (*line == '\n') {
                ++line;
            }
        }
        fflush(file);
        fclose(file);
        return true;
    } catch (...) {
        Log("General exception FilterResultStream().");
        return false;
    }
}

void CaptureResultStream(const HostScoringRecord& record) {
    try {
        const char* text = record.resultStream;
        if (text == nullptr || text[0] == '\0') {
            return;
        }
        AppendWholeText(text);
        FilterResultStream(text);
    } catch (...) {
        Log("General exception in UpdateScoring().");
    }
}
