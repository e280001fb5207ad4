// Any bytes as a project file: reading it lists only URLs of the schemes a
// run retrieves, each with its host known to the run, and never more than
// the list holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/project_file.h"
#include "engine/retrieval_run.h"
#include "foundation/error.h"
#include "tests/engine/run_doubles.h"
#include "tests/support/temp_dir.h"

namespace {

void CheckListed(gtrx::RetrievalRun& run) {
    if (run.urlCount > run.maxDocs) {
        std::abort();
    }
    for (uint32_t k = 0; k < run.urlCount; ++k) {
        const gtrx::UrlEntry* entry = run.retrievalList[k];
        gtrx::SchemeSlot* slot = entry ? gtrx::SlotOf(run, *entry) : nullptr;
        if (!slot || entry->number != k + 1 || !gtrx::FindHost(*slot, entry->hostName) ||
            entry->urlText.find("://") == std::string::npos) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static gtrx::test::TempDir dir;
    static const std::string path = dir.file("fuzz.prj");
    gtrx::test::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));

    gtrx::JobSettings settings = gtrx::test::TestSettings();
    settings.logfile.clear();
    settings.max_docs = 20;
    gtrx::test::RunFixture fixture(settings);
    gtrx::RetrievalRun& run = *fixture.run;
    (void)gtrx::InitRun(run, fixture.settings);
    run.buildingList = 1;
    try {
        run.inputFile.open(path, gtrx::File::Mode::Read);
        gtrx::ReadProjectFile(run);
    } catch (const gtrx::Error&) {
        std::abort();  // a file that can be read raises nothing
    }
    CheckListed(run);
    return 0;
}
