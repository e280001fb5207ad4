/*
 * Decides whether a web URL names a port that belongs to another service, by reading the digits
 * after the host's last colon and looking them up in a fixed table.
 */
#include "engine/service_ports.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace gtrx {
namespace {

// Must stay in ascending order, as the binary search below relies on it.
constexpr uint32_t kBlockedPorts[] = {
    0,    1,    7,    9,    11,   13,   15,   17,   19,   20,   21,   22,   23,    25,
    37,   42,   43,   53,   69,   77,   79,   87,   95,   101,  102,  103,  104,   109,
    110,  111,  113,  115,  117,  119,  123,  135,  137,  139,  143,  161,  179,   389,
    427,  465,  512,  513,  514,  515,  526,  530,  531,  532,  540,  548,  554,   556,
    563,  587,  601,  636,  989,  990,  993,  995,  1719, 1720, 1723, 2049, 3659,  4045,
    4190, 5060, 5061, 6000, 6566, 6665, 6666, 6667, 6668, 6669, 6679, 6697, 10080,
};

}  // namespace

bool OnAnotherServicesPort(const UrlEntry& entry) {
    if (!IsWebScheme(entry.schemeKind)) {
        return false;
    }
    std::string_view host = entry.hostName;
    size_t colon = host.rfind(':');
    // A "]" after the last colon means that the colon is part of an IPv6 address: "[::1]" names no
    // port, "[::1]:21" names port 21.
    if (colon == std::string_view::npos || host.find(']', colon) != std::string_view::npos) {
        return false;  // the scheme's own port
    }
    std::string_view digits = host.substr(colon + 1);
    if (digits.empty()) {
        return false;
    }
    uint32_t port = 0;
    for (char c : digits) {
        // Testing port before each digit is added keeps it at 655359 or less, so a long number
        // cannot wrap round to a listed port.
        if (c < '0' || c > '9' || port > 65535) {
            return false;  // no port the library can reach
        }
        port = port * 10 + static_cast<uint32_t>(c - '0');
    }
    return std::binary_search(std::begin(kBlockedPorts), std::end(kBlockedPorts), port);
}

}  // namespace gtrx
