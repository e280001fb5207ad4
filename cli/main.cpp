// gtrx32: for now only tells how it is used and which version it is.
#include <cstdio>
#include <cstring>

namespace {

constexpr char kUsage[] =
    "usage: gtrx32 (--url URL | --project FILE) --dest FILE [options]\n"
    "options: --depth N --max-docs N --max-output-size KB --seconds N --log FILE\n"
    "         --deffile FILE --browser FILE --proxy HOST:PORT --email ADDRESS\n"
    "         --no-follow --image-links --no-inline-images --any-host\n"
    "         --failed-project --attend --timeout SECONDS --help --version\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("gtrx32 %s\n", GTRX_VERSION);
        return 0;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
