#include "engine/inline_images.h"

#include <unistd.h>

#include <string>

#include "engine/retrieval_run.h"
#include "engine/run_messages.h"
#include "foundation/field_text.h"
#include "foundation/file.h"

namespace gtrx {

bool RetrieveInlineImage(RetrievalRun& run, bool* foundBefore, std::string& localName,
                         UrlEntry& entry) {
    if (auto known = run.imageFiles.find(entry.urlText); known != run.imageFiles.end()) {
        localName = known->second;
        *foundBefore = true;
        return true;
    }
    *foundBefore = false;
    SchemeSlot* slot = SlotOf(run, entry);
    if (!slot || (entry.schemeKind != SchemeFile && run.originHostOnly &&
                  !FindHost(*slot, entry.hostName))) {
        ReportRunMessage(run, false, IdOutOfBounds, {entry.urlText});
        return false;
    }
    run.frontEnd.SetCurrentFetchUrl(&entry.urlText);
    FetchRecord record{};
    if (!run.network.FetchDocument(run, record, entry)) {
        ReportRunMessage(run, false, IdCouldNotRetrieve, {entry.urlText});
        return false;
    }
    std::string fetched(FieldText(record.resultFile));
    bool deleteSource = entry.schemeKind != SchemeFile && record.callerFlag == 0;
    if (!CopyImageFile(deleteSource, localName, fetched)) {
        return false;
    }
    WithMemoryErrors([&] { run.imageFiles.emplace(entry.urlText, localName); });
    run.frontEnd.SetInlineImageCount(++run.inlineImageCount);
    return true;
}

bool CopyImageFile(bool deleteSource, const std::string& destination, const std::string& source) {
    struct SourceRemoval {
        ~SourceRemoval() {
            if (deleteSource) {
                unlink(source.c_str());
            }
        }
        bool deleteSource;
        const std::string& source;
    } removal{deleteSource, source};
    return CopyFileBytes(source, destination);
}

}  // namespace gtrx
