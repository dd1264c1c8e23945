// Each module resets its own state; this is the one place that knows them all.
#include "plugin/module_state.h"

#include "environment/folder_lock.h"
#include "environment/output_folders.h"
#include "environment/output_locations.h"
#include "environment/plain_file_rule.h"
#include "environment/publishing_role.h"
#include "environment/run_state.h"
#include "environment/settings.h"
#include "environment/temporary_names.h"
#include "publish/broken_records.h"
#include "publish/document_file.h"
#include "publish/failure_streaks.h"
#include "publish/kept_session_index.h"
#include "publish/kept_sessions.h"
#include "publish/last_session_document.h"
#include "publish/stream_files.h"

// Runs the modules' resets one after another, beginning with the folder locks that DllMain also
// releases on unload; static state that none of these calls clears survives into the next run.
void ResetModuleState() {
    ReleaseFolderLocks();
    ResetPublishingRole();
    ResetRunState();
    ResetOutputFolderNotes();
    ResetRemadeFolderNotes();
    ResetTemporaryNotes();
    ForgetKeptLink();
    ResetSettingsSnapshot();
    ResetStreamFiles();
    ResetFailureStreaks();
    // An open streak of broken records is dropped without the summary line EndBrokenRecordStreak
    // would log.
    ResetRecordChecks();
    ResetLastSessionDocument();
    ResetKeptSessions();
    ResetSessionIndex();
    // Marks the shared file buffer free but closes nothing: a DocumentFile still open here would
    // share its buffer with the next one opened.
    ResetDocumentFiles();
}
