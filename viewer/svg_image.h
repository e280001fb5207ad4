// SVG images of a page, drawn by the SVG module (svg_module.h). The module is
// loaded from the program's directory the first time a page shows an SVG
// image, and kept for the rest of the process.
#pragma once

#include <FL/Fl_RGB_Image.H>

#include <string>
#include <string_view>

namespace gtrx {

// Larger SVG files are not drawn: a logo or a diagram is far smaller.
inline constexpr size_t kMaxSvgBytes = 8 << 20;
// Nor are documents of more tags: librsvg holds about a kilobyte for each
// element it reads (a million empty ones take 1.2 GB).
inline constexpr size_t kMaxSvgTags = 200000;
// Neither side of a drawn SVG image is longer (16 MB of pixels at most).
inline constexpr int kMaxSvgSide = 2048;

// Whether bytes, a file's start, are plain (not compressed) SVG: "<svg"
// within its first 64 KB. Compressed SVG is left alone, since its size is
// known only once unpacked.
bool LooksLikeSvg(std::string_view bytes);

// The SVG image in the file at path, at its own size made smaller to fit
// maxWidth and kMaxSvgSide; null when the file is no SVG, is larger than
// kMaxSvgBytes or kMaxSvgTags or cannot be drawn, or when the module cannot be loaded (said
// once on standard error). The caller owns the image.
Fl_RGB_Image* ReadSvgImage(const std::string& path, int maxWidth);

}  // namespace gtrx
