// Any bytes as the settings store's file: loading yields settings within
// their bounds, and saving them writes a store that loads the same again
// (but for empty texts, which saving removes, so that they load as their
// defaults).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/job_settings.h"
#include "tests/support/temp_dir.h"

namespace {

// Aborts on a value out of bounds, which the fuzzer reports as a crash together with the input
// that led to it.
void CheckBounds(const gtrx::JobSettings& s) {
    bool flags = s.expansion <= 1 && s.image_links <= 1 && s.get_inline_images <= 1 &&
                 s.origin_host_only <= 1 && s.attend <= 1;
    bool numbers = s.depth <= gtrx::kMaxDepth && s.max_docs >= 1 &&
                   s.max_docs <= gtrx::kMaxDocsLimit && s.max_output_size >= 1 &&
                   s.max_output_size <= gtrx::kMaxOutputSizeKB && s.seconds <= gtrx::kMaxSeconds;
    // Without expansion the other two flags have one permitted value each: image_links 0 and
    // origin_host_only 1.
    bool expansionRule = s.expansion == 1 || (s.image_links == 0 && s.origin_host_only == 1);
    if (!flags || !numbers || !expansionRule) {
        std::abort();
    }
}

// Not symmetrical: an empty saved text matches whatever was reloaded, but an empty reloaded text
// matches only an empty saved one.
bool SameText(const std::string& saved, const std::string& reloaded) {
    return saved.empty() || saved == reloaded;
}

// The saved settings must be a and the reloaded ones b, because SameText forgives empty texts on
// the first side only.
bool Same(const gtrx::JobSettings& a, const gtrx::JobSettings& b) {
    return a.expansion == b.expansion && a.image_links == b.image_links &&
           a.get_inline_images == b.get_inline_images && a.origin_host_only == b.origin_host_only &&
           a.attend == b.attend && a.depth == b.depth && a.max_output_size == b.max_output_size &&
           a.max_docs == b.max_docs && a.seconds == b.seconds && SameText(a.browser, b.browser) &&
           SameText(a.logfile, b.logfile) && SameText(a.deffile, b.deffile) &&
           SameText(a.http_proxy, b.http_proxy) && SameText(a.email, b.email);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static gtrx::test::TempDir dir;
    // The lambda runs once per process, so the directory exists before the first write and later
    // inputs reuse the same path.
    static const std::string file = [] {
        std::filesystem::create_directories(dir.file("Varox"));
        return dir.file("Varox/WWWGatherix.conf");
    }();
    gtrx::test::WriteFile(file, std::string(reinterpret_cast<const char*>(data), size));

    platform::SettingsStore store(dir.path());
    gtrx::JobSettings loaded;
    gtrx::LoadJobSettings(loaded, store);
    CheckBounds(loaded);
    // Saving may change loaded itself: a pause of 5 seconds is raised to 15. The comparison below
    // is therefore with the values as saved, not as first read.
    if (!gtrx::SaveJobSettings(loaded, store)) {
        std::abort();
    }
    gtrx::JobSettings reloaded;
    gtrx::LoadJobSettings(reloaded, store);
    if (!Same(loaded, reloaded)) {
        std::abort();
    }
    return 0;
}
