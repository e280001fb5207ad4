// Any bytes as an FTP directory listing, read with each starting server
// kind: the page must be written without reading or writing out of bounds,
// and a server kind fixed from the listing must be one of the known ones.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <cstdlib>

#include "netlib/ftp_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using enum trovel::FtpServerKind;
    for (trovel::FtpServerKind start : {kUndetermined, kUnix, kNt, kAux}) {
        FILE* listing = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        FILE* out = fopen("/dev/null", "wb");
        if (!listing || !out) {
            std::abort();
        }
        trovel::HtmlPage page(out);
        trovel::FtpServerKind kind = start;
        trovel::WriteListingPage(listing, page, "fuzz.host", true, kind);
        fclose(listing);
        fclose(out);
        if (start != kUndetermined && kind != start) {
            std::abort();
        }
    }
    return 0;
}
