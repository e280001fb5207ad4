// The interface between gtxview and its SVG module, libgtxview_svg.so, which
// holds the code that uses librsvg: the viewer maps librsvg, cairo and GLib
// only once a page shows an SVG image (svg_image.cpp loads the module beside
// the program). Both are built from one tree, so the table needs no version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gtrx {

// The module's file name, built beside gtxview.
inline constexpr char kSvgModuleName[] = "libgtxview_svg.so";
// Its one export, an SvgModuleEntry.
inline constexpr char kSvgModuleEntry[] = "GtxviewSvgModule";

// An image drawn from SVG: rows from the top, 4 bytes a pixel (red, green,
// blue, alpha; the colours not multiplied by alpha).
struct SvgRaster {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

struct SvgModule {
    // Draws document at its own size (96 pixels an inch; its viewBox when it
    // names no size; 300 × 150 when it names neither), made smaller to fit
    // maxWidth × maxHeight, never larger, at least 1 × 1. Nothing outside
    // the document is read: its references to files or URLs draw nothing,
    // only data: URLs within it are drawn. False, with problem saying why,
    // when librsvg cannot read or draw it.
    bool (*rasterise)(std::string_view document, int maxWidth, int maxHeight, SvgRaster& raster,
                      std::string& problem);
};

using SvgModuleEntry = const SvgModule* (*)();

}  // namespace gtrx
