// Writes the full scoring document (its layout is in document_layout.h). Every line is composed in
// place in the file's static buffer, which normally takes the whole document before it goes to the
// system in one write; nothing is allocated. The document is written whole to the temporary file and
// then replaces the data file in one step; a document that was not written whole is never used.
#include "publish/scoring_document.h"

#include "environment/event_log.h"
#include "environment/folder_lock.h"
#include "environment/run_state.h"
#include "publish/broken_records.h"
#include "publish/document_layout.h"
#include "publish/document_replacement.h"
#include "publish/line_writer.h"

namespace {

// vehicleCount is the record's own, checked, or 0 for a record that names vehicles but no array.
void WriteDocument(DocumentFile& file, const HostScoringRecord& record, int32_t vehicleCount) {
    LineWriter w(file);
    WriteHead(w, run, record, vehicleCount);
    // Compared as signed: a negative count writes no block and leaves the array unread.
    for (int32_t i = 0; i < vehicleCount; ++i) {
        WriteSlot(w, i, record.vehicles[i]);
    }
    WriteTail(w);
}

// False when the temporary file did not open, was not written whole, or its writing raised an exception.
bool WriteTemporary(DocumentFile& file, const HostScoringRecord& record, int32_t vehicleCount) {
    try {
        Publication written =
            WriteTemporaryFile(file, run.scoringTempPath, [&record, vehicleCount](DocumentFile& f) {
                WriteDocument(f, record, vehicleCount);
            });
        if (!written.Published()) {
            NotePublication(OutputFile::kScoring, run.scoringDataPath, written);
            return false;
        }
        return true;
    } catch (...) {
        Log("General exception while writing scoring data.");
        return false;
    }
}

void PutDocumentInPlace(DocumentFile& file) {
    try {
        NotePublication(OutputFile::kScoring, run.scoringDataPath, PutInPlace(file, run.scoringDataPath));
    } catch (...) {
        Log("General exception at transporting temp data to prod data.");
    }
}

} // namespace

void WriteScoringDocument(const HostScoringRecord& record, const CheckedRecord& checked) {
    if (!PublishesHere()) {
        return;
    }
    if (checked.vehicleFault != kRecordWhole) {
        NoteBrokenRecord(checked.vehicleFault, checked.namedVehicles);
    }
    if (checked.vehiclesRefused) {
        return; // refused for this update: the data file keeps its document
    }
    DocumentFile file;
    if (WriteTemporary(file, record, checked.vehiclesToRead)) {
        PutDocumentInPlace(file);
    }
}
