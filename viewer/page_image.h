// The images of a page's objects, read from their files beside the flat
// file: the types FLTK reads (GIF, PNG, JPEG, BMP...) and SVG.
#pragma once

#include <FL/Fl_Image.H>

#include <memory>
#include <string>

namespace gtrx {

// A shared image is released, an image of our own deleted.
struct ReleaseImage {
    void operator()(Fl_Image* image) const;
};
using PageImage = std::unique_ptr<Fl_Image, ReleaseImage>;

// The image in file, made smaller to a width of room when it is wider; null
// when the file holds no image that can be shown.
PageImage ReadPageImage(const std::string& file, int room);

}  // namespace gtrx
