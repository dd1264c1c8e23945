// The four stages of a scoring update. The in-game start and the profile come first, so that the
// document of this update carries its session's number and lands in the adopted profile's folder.
#include "publish/scoring_update.h"

#include "environment/folder_lock.h"
#include "environment/output_locations.h"
#include "environment/run_state.h"
#include "environment/settings.h"
#include "environment/temporary_names.h"
#include "publish/broken_records.h"
#include "publish/record_checks.h"
#include "publish/result_stream.h"
#include "publish/scoring_document.h"
#include "publish/status_documents.h"

namespace {

void RefreshInGameStart(const HostScoringRecord& record) {
    TakeSessionIndex(record.sessionNumber);
    try {
        ReadInGameStart(); // stores the value in the run state itself
    } catch (...) {
        StoreInGameStart(kInGameStartCallFailed);
    }
}

} // namespace

void AdoptProfileAndStartStreams(const HostScoringRecord& record) {
    try {
        if (AdoptProfile(record.playerFileName)) {
            WriteWithOneRetry(WriteStreamHeaders);
        }
    } catch (...) {
        // Dropped: the scoring update goes on with its document.
    }
}

void RunScoringUpdate(const HostScoringRecord& record) {
    RemoveLetGoTemporaries();
    BeginRecordChecks();
    const CheckedRecord checked = CheckRecord(record);
    if (checked.readable) {
        RefreshInGameStart(record);
        AdoptProfileAndStartStreams(record);
        TakeOutputFolder(); // where the profile, if any, has put the output: the stages below ask
        WriteScoringDocument(record, checked);
        CaptureResultStream(checked);
    } else {
        NoteBrokenRecord(kSessionUnreadable, 0);
    }
    EndRecordChecks();
}
