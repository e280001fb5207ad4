// The port a URL's port text names.
#include <gtest/gtest.h>

#include "netlib/socket_layer.h"

namespace trovel {
namespace {

// An empty optional means no port. Length counts as well as value: "00001" gives 1, but "000080"
// has six digits and gives none. 65536 is one more than uint16_t can hold.
TEST(PortNumberTest, IsOneToFiveDigitsFromOneTo65535) {
    struct Case {
        const char* text;
        std::optional<uint16_t> port;
    } cases[] = {
        {"8", 8},      {"80", 80},    {"080", 80},    {"65535", 65535}, {"00001", 1}, {"0", {}},
        {"00000", {}}, {"65536", {}}, {"000080", {}}, {"1234567", {}},  {"", {}},     {"8a", {}},
        {" 8", {}},    {"8 ", {}},    {"+8", {}},     {"-8", {}},       {"0x50", {}}, {"http", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortNumber(c.text), c.port) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace trovel
