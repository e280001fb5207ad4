/*
 * Turns typed text into a URL by trying one reading after another: a URL as it stands, an existing
 * local file, an absolute path, then a host name. The order decides what ambiguous text means.
 */
#include "engine/start_url.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "engine/url_resolution.h"

namespace gtrx {
namespace {

constexpr char kFileUrlPrefix[] = "file://localhost";

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// "www.example.org", "localhost:8080", "127.0.0.1": a name with a dot (or
// localhost), without a scheme, and a port of digits if any.
bool IsHostAndPort(const std::string& text) {
    size_t colon = text.find(':');
    std::string host = text.substr(0, colon);
    if (host.empty() || host.front() == '.' || host.front() == '-' || host.back() == '.') {
        return false;
    }
    for (char c : host) {
        if (!IsHostCharacter(c)) {
            return false;
        }
    }
    if (colon != std::string::npos) {
        std::string port = text.substr(colon + 1);
        if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
    }
    return host.find('.') != std::string::npos || host == "localhost";
}

}  // namespace

std::string CompleteStartUrl(const std::string& text, const std::string& home) {
    UrlEntry entry;
    if (text.empty() || TryParseUrl(entry, 0, text)) {
        return text;
    }
    std::string path = text;
    if (path.starts_with("~/") && !home.empty()) {
        // Only the "~" is dropped: with home "/home/u", "~/a.html" becomes "/home/u/a.html".
        path = home + path.substr(1);
    }
    // Comes before the host test, so a file called "example.org" in the current directory wins
    // over the server of that name.
    if (std::string fileUrl = LocalFileUrl(path); !fileUrl.empty()) {
        return fileUrl;
    }
    // Reached by directories and by paths that do not exist; the path goes in as typed.
    if (path.starts_with("/")) {
        return kFileUrlPrefix + path;
    }
    // Only the part before the first "/" is tested: "localhost:8080" of "localhost:8080/docs/".
    if (IsHostAndPort(text.substr(0, text.find('/')))) {
        return "http://" + text;
    }
    return text;
}

std::string LocalFileUrl(const std::string& path) {
    char absolute[PATH_MAX];
    struct stat info;
    // realpath resolves relative paths and symbolic links and fails when nothing is there;
    // directories and devices are then turned away by S_ISREG.
    if (!realpath(path.c_str(), absolute) || stat(absolute, &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    return std::string(kFileUrlPrefix) + absolute;
}

}  // namespace gtrx
