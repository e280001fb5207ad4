// An X server of the test's own, and xdotool to act on its windows as a
// person would.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace gtrx::test {

// Xvfb on a display number it chose itself (so tests running side by side
// never share one), for the life of the object.
class XvfbDisplay {
  public:
    // Starts the server and waits until it accepts clients; throws
    // std::runtime_error when it cannot.
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", the value of DISPLAY for clients.
    const std::string& name() const { return name_; }
    // The environment entries of a client of this display ("NAME=value"):
    // DISPLAY, and the leak suppressions for what fontconfig keeps.
    std::vector<std::string> clientEnvironment() const;

    // Runs xdotool with arguments on this display; its standard output.
    std::string xdotool(const std::vector<std::string>& arguments) const;
    // The id of a shown window whose title matches the regular expression,
    // waited for up to timeoutSeconds; empty when none came.
    std::string waitForWindow(const std::string& title, double timeoutSeconds = 60) const;
    // Whether every shown window with a matching title went within
    // timeoutSeconds.
    bool waitUntilGone(const std::string& title, double timeoutSeconds = 60) const;
    // Gives the window the keyboard focus, as a click on it would, and types
    // text into its focused control.
    void type(const std::string& window, const std::string& text) const;
    void key(const std::string& window, const std::string& keys) const;
    // Runs copy (the keys that make a client copy) and returns the text the
    // clipboard then holds (xclip reads it). The display owns the clipboard
    // first and waits until a client takes it over, so a copy still waiting
    // in the client's queue is not missed; empty when none took it within
    // timeoutSeconds.
    std::string copied(const std::function<void()>& copy, double timeoutSeconds = 60) const;
    // How many pixels of the screen have the colour rgb (0xRRGGBB).
    size_t pixelsOf(unsigned long rgb) const;
    // Whether at least count pixels have it within timeoutSeconds (a window
    // is drawn some time after it is shown).
    bool waitForPixels(unsigned long rgb, size_t count, double timeoutSeconds = 60) const;
    // Writes a PNG of the whole screen to path (ImageMagick's import).
    void screenshot(const std::string& path) const;
    // Whether shown window upper is stacked above shown window lower (ids as
    // xdotool gives them); false when either is not a shown top-level window.
    bool isAbove(const std::string& upper, const std::string& lower) const;
    // The window that shown window belongs to (WM_TRANSIENT_FOR), as
    // xdotool names windows; empty when it names none.
    std::string transientFor(const std::string& window) const;
    // Whether shown window lies wholly on the screen, its frame included.
    bool onScreen(const std::string& window) const;

  private:
    int pid_ = -1;
    std::string name_;
};

// A window manager (openbox) on a display, for the life of the object, as on
// a desktop: windows get frames and titles, and a window manager decides
// what comes to the front.
class WindowManager {
  public:
    // Starts it and waits until it manages the display; throws
    // std::runtime_error when it cannot.
    explicit WindowManager(const XvfbDisplay& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

  private:
    int pid_ = -1;
};

}  // namespace gtrx::test
