// Any bytes as URL (and as proxy text) must leave every record field
// terminated within its width.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string_view>

#include "netlib/library_state.h"
#include "netlib/url_parser.h"
#include "tests/netlib/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trovel::Library().trace.details = 1;  // the trace lines format parts of the URL too
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\n');
    std::string_view url = input.substr(0, split);
    FetchRecord record{};
    trovel::Session& session = trovel::Library().defaultSession;
    if (trovel::ParseUrl(session, url, record) && split != std::string_view::npos) {
        trovel::ApplyProxy(input.substr(split + 1), record);
    }
    CheckTerminated(record.url);
    CheckTerminated(record.scheme);
    CheckTerminated(record.host);
    CheckTerminated(record.port);
    CheckTerminated(record.selector);
    CheckTerminated(record.nativeFileName);
    CheckTerminated(session.news.group);
    return 0;
}
