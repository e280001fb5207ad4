// Windows kept over the window they belong to: the window manager is told
// which one that is (WM_TRANSIENT_FOR), so that a box or a dialog never
// hides behind its owner and goes where the owner goes.
#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>

#include "platform/fltk/fltk_dialog.h"
#include "platform/fltk/fltk_parts.h"

namespace platform::fltk {
namespace {

bool IsOnScreen(Fl_Window* window) {
    return window && window->shown() && window->visible();
}

}  // namespace

Fl_Window* OwnerWindow(WindowHandle owner, const Fl_Window* except) {
    if (auto* dialog = dynamic_cast<FltkDialog*>(FindDialog(owner))) {
        if (IsOnScreen(dialog->window())) {
            return dialog->window();
        }
    }
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window)) {
        if (window != except && IsOnScreen(window) && !window->parent()) {
            return window;
        }
    }
    return nullptr;
}

void KeepOver(Fl_Window& window, Fl_Window* owner) {
    if (window.shown() && owner && owner->shown()) {
        XSetTransientForHint(fl_display, fl_xid(&window), fl_xid(owner));
    }
}

void CenterOver(Fl_Window& window, const Fl_Window* owner) {
    int left = (Fl::w() - window.w()) / 2;
    int top = (Fl::h() - window.h()) / 2;
    if (owner) {
        left = owner->x() + (owner->w() - window.w()) / 2;
        top = owner->y() + (owner->h() - window.h()) / 2;
    }
    window.position(std::max(0, std::min(left, Fl::w() - window.w())),
                    std::max(0, std::min(top, Fl::h() - window.h())));
}

}  // namespace platform::fltk
