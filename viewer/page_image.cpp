#include "viewer/page_image.h"

#include <FL/Fl_Shared_Image.H>

#include <algorithm>

#include "viewer/svg_image.h"

namespace gtrx {

void ReleaseImage::operator()(Fl_Image* image) const {
    if (auto* shared = dynamic_cast<Fl_Shared_Image*>(image)) {
        shared->release();
    } else {
        delete image;
    }
}

PageImage ReadPageImage(const std::string& file, int room) {
    PageImage image(Fl_Shared_Image::get(file.c_str()));
    if (image && (image->w() <= 0 || image->h() <= 0)) {
        image.reset();
    }
    if (!image) {
        // FLTK 1.3 reads no SVG; it is drawn at the size it is shown at.
        return PageImage(ReadSvgImage(file, room));
    }
    // An image wider than the page is shown smaller, whole.
    if (image->w() > room) {
        image.reset(image->copy(room, std::max(1, image->h() * room / image->w())));
    }
    return image;
}

}  // namespace gtrx
