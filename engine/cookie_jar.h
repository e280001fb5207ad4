// The cookies of a cookies.txt file, sent to the servers they belong to.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/url_entry.h"

namespace gtrx {

class CookieJar {
  public:
    // The cookies of text in the Netscape cookies.txt format that browsers'
    // exporters, curl and wget write: one cookie a line, seven fields parted
    // by tabs (domain, whether subdomains share it, path, whether it is sent
    // over https only, its expiry as seconds since 1970 or 0 for a session
    // cookie, name, value). "#HttpOnly_" before a domain marks a cookie of
    // HTTP only; any other line beginning with "#", and any line that is not
    // a cookie (or holds a control byte), is skipped.
    static CookieJar Read(std::string_view text);

    // The "name=value" pairs for a request of url at now, joined by "; " (the
    // value of a Cookie header), longest paths first; empty when none
    // applies. A cookie applies to http and https URLs whose host is its
    // domain, or lies below it when subdomains share it, whose path lies
    // below its path, only over https when it says so, and only while it has
    // not expired.
    std::string headerValue(const UrlEntry& url, std::time_t now) const;

  private:
    struct Cookie {
        std::string domain;  // in lower case, without a leading "."
        bool subdomains = false;
        std::string path;
        bool secureOnly = false;
        int64_t expiry = 0;
        std::string name;
        std::string value;
    };

    std::vector<Cookie> cookies_;
};

}  // namespace gtrx
