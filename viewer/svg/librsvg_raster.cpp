// libgtxview_svg.so: SVG images drawn with librsvg into cairo image surfaces
// (viewer/svg_module.h).
//
// The document is handed to librsvg from memory without a base file, so it
// refuses every reference but data: URLs (no other file, no network), and
// with its default limits (no RSVG_HANDLE_FLAG_UNLIMITED), which refuse
// documents nested too deep or holding too many elements.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "viewer/svg_module.h"

namespace gtrx {
namespace {

constexpr double kDefaultWidth = 300;
constexpr double kDefaultHeight = 150;

struct Size {
    int width;
    int height;
};

// The document's own size in pixels, or the default when it has none that
// can be used.
void OwnSize(RsvgHandle* handle, double& width, double& height) {
    rsvg_handle_set_dpi(handle, 96);
    bool known = rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height);
    if (!known) {
        gboolean hasViewBox = false;
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr,
                                             &hasViewBox, &viewBox);
        known = hasViewBox;
        width = viewBox.width;
        height = viewBox.height;
    }
    if (!known || !std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
}

Size Fitted(double width, double height, int maxWidth, int maxHeight) {
    double scale = std::min({1.0, maxWidth / width, maxHeight / height});
    return {std::clamp(static_cast<int>(std::lround(width * scale)), 1, std::max(1, maxWidth)),
            std::clamp(static_cast<int>(std::lround(height * scale)), 1, std::max(1, maxHeight))};
}

// Cairo's pixels (native-endian 32-bit ARGB, colours multiplied by alpha)
// as straight RGBA bytes.
void CopyPixels(cairo_surface_t* surface, SvgRaster& raster) {
    cairo_surface_flush(surface);
    const unsigned char* rows = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    raster.rgba.resize(static_cast<size_t>(raster.width) * raster.height * 4);
    unsigned char* out = raster.rgba.data();
    for (int y = 0; y < raster.height; ++y) {
        for (int x = 0; x < raster.width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, rows + static_cast<size_t>(y) * stride + 4 * x, 4);
            unsigned alpha = pixel >> 24;
            auto straight = [alpha](unsigned colour) {
                return static_cast<unsigned char>(alpha ? (colour * 255 + alpha / 2) / alpha : 0);
            };
            *out++ = straight((pixel >> 16) & 0xFF);
            *out++ = straight((pixel >> 8) & 0xFF);
            *out++ = straight(pixel & 0xFF);
            *out++ = static_cast<unsigned char>(alpha);
        }
    }
}

bool Draw(RsvgHandle* handle, SvgRaster& raster, std::string& problem) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, raster.width, raster.height);
    cairo_t* cairo = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(raster.width),
                           static_cast<double>(raster.height)};
    GError* error = nullptr;
    bool drawn = rsvg_handle_render_document(handle, cairo, &viewport, &error);
    if (drawn && cairo_status(cairo) == CAIRO_STATUS_SUCCESS) {
        CopyPixels(surface, raster);
    } else {
        drawn = false;
        problem = error ? error->message : cairo_status_to_string(cairo_status(cairo));
    }
    if (error) {
        g_error_free(error);
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return drawn;
}

bool Rasterise(std::string_view document, int maxWidth, int maxHeight, SvgRaster& raster,
               std::string& problem) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()),
                                                   document.size(), &error);
    if (!handle) {
        problem = error ? error->message : "not an SVG document";
        if (error) {
            g_error_free(error);
        }
        return false;
    }
    double width = 0;
    double height = 0;
    OwnSize(handle, width, height);
    Size size = Fitted(width, height, maxWidth, maxHeight);
    raster.width = size.width;
    raster.height = size.height;
    bool drawn = Draw(handle, raster, problem);
    g_object_unref(handle);
    return drawn;
}

const SvgModule kModule = {Rasterise};

}  // namespace
}  // namespace gtrx

extern "C" __attribute__((visibility("default"))) const gtrx::SvgModule* GtxviewSvgModule() {
    return &gtrx::kModule;
}
