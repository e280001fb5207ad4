#include "viewer/svg_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/loadable_module.h"
#include "platform/program_files.h"
#include "viewer/svg_module.h"

namespace gtrx {
namespace {

constexpr size_t kSniffedBytes = 64 << 10;

// The module, loaded on first use; null when it cannot be, said once.
const SvgModule* Module() {
    static const SvgModule* module = [] {
        std::string problem;
        platform::ModuleEntry entry = platform::OpenModuleEntry(ProgramDirectory() + kSvgModuleName,
                                                                kSvgModuleEntry, &problem);
        if (!entry.entry) {
            std::fprintf(stderr, "gtxview: SVG images are not drawn: %s\n", problem.c_str());
            return static_cast<const SvgModule*>(nullptr);
        }
        return reinterpret_cast<SvgModuleEntry>(entry.entry)();
    }();
    return module;
}

// The file's bytes, when it holds at most kMaxSvgBytes.
bool ReadSmallFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size < 0 || size > static_cast<std::streamoff>(kMaxSvgBytes)) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), size);
    return in.gcount() == size;
}

}  // namespace

bool LooksLikeSvg(std::string_view bytes) {
    return !bytes.starts_with("\x1F\x8B") &&
           bytes.substr(0, kSniffedBytes).find("<svg") != std::string_view::npos;
}

Fl_RGB_Image* ReadSvgImage(const std::string& path, int maxWidth) {
    std::string document;
    // A "<" stands only at markup in XML: text writes it "&lt;".
    if (!ReadSmallFile(path, document) || !LooksLikeSvg(document) ||
        static_cast<size_t>(std::count(document.begin(), document.end(), '<')) > kMaxSvgTags) {
        return nullptr;
    }
    const SvgModule* module = Module();
    SvgRaster raster;
    std::string problem;
    if (!module || !module->rasterise(document, std::min(maxWidth, kMaxSvgSide), kMaxSvgSide,
                                      raster, problem)) {
        return nullptr;
    }
    // FLTK frees the pixels of an image it owns with delete[].
    auto* pixels = new unsigned char[raster.rgba.size()];
    std::memcpy(pixels, raster.rgba.data(), raster.rgba.size());
    auto* image = new Fl_RGB_Image(pixels, raster.width, raster.height, 4);
    image->alloc_array = 1;
    return image;
}

}  // namespace gtrx
