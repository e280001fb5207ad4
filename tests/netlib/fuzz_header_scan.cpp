// Any bytes as an HTTP response: the status-line check, the header scan
// (with a redirection status, so that locations are resolved) and the date
// conversion must stay within their buffers and record fields.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "netlib/http_date.h"
#include "netlib/http_response.h"
#include "tests/netlib/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view response(reinterpret_cast<const char*>(data), size);
    char firstLine[256] = {};
    memcpy(firstLine, response.data(), std::min<size_t>(response.size(), 64));
    int32_t status = 0;
    trovel::CheckStatusLine(firstLine, &status);

    FetchRecord record{};
    strcpy(record.url, "http://fuzz.host:8080/dir/page.html?q#f");
    for (int32_t scanStatus : {200, 302}) {
        trovel::ScanHeaderText(response, scanStatus, record);
    }
    CheckTerminated(record.url);
    CheckTerminated(record.contentType);
    trovel::ConvertHttpDate(response);
    return 0;
}
