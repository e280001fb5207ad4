// The parts of URL normalisation (RFC 3986, section 6) that make two texts
// of one resource one text: percent-encoding, dot segments, the authority.
#pragma once

#include <string>
#include <string_view>

#include "engine/url_entry.h"

namespace gtrx {

// text with its ASCII capitals in small letters.
std::string AsciiLowered(std::string_view text);

// Whether name is a scheme name by its syntax: a letter, then letters,
// digits, "+", "-" and ".".
bool IsSchemeName(std::string_view name);

// Appends text to out with its percent-encoding normalised: an escape of an
// unreserved character (letter, digit, "-", ".", "_", "~") decoded, the hex
// digits of every other escape in upper case, and each byte that cannot
// stand in a URL as it is (a blank, a quote, "<", ">", "`", "{", "}", and any
// byte above 0x7E, and a "%" that begins no escape) percent-encoded, as a
// browser sends it.
void AppendNormalisedEncoding(std::string& out, std::string_view text);

// path with its "." and ".." segments removed (RFC 3986, 5.2.4): a ".."
// takes the segment before it away and climbs no higher than the root.
std::string RemoveDotSegments(std::string_view path);
// Whether path may have a "." or ".." segment: one begins it or follows a "/".
bool HasDotSegment(std::string_view path);

// An authority ("[userinfo@]host[:port]") as the engine names its server: the
// host in lower case, no port when it is empty or the scheme's default one
// (80 for http, 443 for https, 21 for ftp, 70 for gopher, 210 for wais), and
// the percent-encoding normalised throughout.
std::string NormalisedAuthority(std::string_view authority, SchemeKind scheme);

}  // namespace gtrx
