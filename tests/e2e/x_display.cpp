/*
 * Runs an X server, a window manager and command-line X tools as child processes, so that a test
 * can drive a program's windows and look at the result. The XvfbDisplay constructor learns the
 * display number from the server through a pipe and keeps it in name_, through which later calls
 * reach the server. Input and title searches go through a forked xdotool; stacking, ownership,
 * geometry and pixels are read over an Xlib connection opened for that one call. Window ids pass
 * between the two as decimal strings. Nothing is pushed to the test: each wait polls until a
 * steady-clock deadline.
 */
#include "tests/e2e/x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace gtrx::test {
namespace {

using Clock = std::chrono::steady_clock;

// The pause between two looks in the wait loops; a wait can overrun its timeout by about this much
// plus the time one look takes.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// Reads what fd delivers until it is closed.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    // read returns 0 only when no process holds the write end any more, so a parent has to close
    // its own copy before it calls this. An interrupted read is tried again; another error ends
    // the loop with the text so far.
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// The pointers lead into the strings of arguments, which must therefore outlive the result and
// stay unchanged until exec. The null at the end is how execvp finds the end of the list.
std::vector<char*> Argv(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// One connection to the X server, for the life of the object.
struct ServerConnection {
    explicit ServerConnection(const std::string& name) : display(XOpenDisplay(name.c_str())) {
        // A constructor that throws gets no destructor call, so XCloseDisplay never sees a null
        // display.
        if (!display) {
            throw std::runtime_error("cannot open display " + name);
        }
    }
    ~ServerConnection() { XCloseDisplay(display); }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    Display* display;
};

// Direct children only, in the order the server gives; empty when the query fails. Xlib's own
// array is copied so that it can be freed here.
std::vector<Window> Children(Display* display, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> list;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        list.assign(children, children + count);
        XFree(children);
    }
    return list;
}

// The child of the root that holds window (xdotool's id): the window itself,
// or the frame a window manager put it in; 0 when there is none.
Window TopLevel(Display* display, const std::string& id) {
    // stoul throws on an empty string, so an id from a waitForWindow that timed out has to be
    // caught before it gets here.
    Window window = std::stoul(id);
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
            return 0;
        }
        if (children) {
            XFree(children);
        }
        // Climbs one parent at a time. For a program's window in a frame the first pass finds the
        // frame as parent, the second finds the root as the frame's parent and returns the frame;
        // without a window manager the first pass returns the window itself.
        if (parent == root) {
            return window;
        }
        window = parent;
    }
}

bool HasProperty(Display* display, Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // The call succeeds for a property that does not exist as well, and only the type None tells
    // the two apart. One unit of data is enough, as the value itself is not used.
    bool found = XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type,
                                    &format, &items, &left, &data) == Success &&
                 type != None;
    if (data) {
        XFree(data);
    }
    return found;
}

// Whether window is shown inside a frame, which only a window manager makes.
bool Framed(Display* display, Window window) {
    XWindowAttributes attributes;
    // IsViewable asks that the ancestors are mapped too, so a window in a frame that is not yet
    // shown does not count.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
        return false;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
        return false;
    }
    if (children) {
        XFree(children);
    }
    return parent != root;
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
    int number[2];
    if (pipe(number) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // Only the read end is closed: the write end must stay open across exec, because
        // -displayfd names it by its number.
        close(number[0]);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        // -noreset: a server that resets when its last client leaves turns
        // away the clients that come meanwhile.
        std::vector<std::string> arguments{"Xvfb",      "-displayfd", std::to_string(number[1]),
                                           "-screen",   "0",          "1024x768x24",
                                           "-nolisten", "tcp",        "-noreset"};
        std::vector<char*> argv = Argv(arguments);
        execvp(argv[0], argv.data());
        // Reached only when exec failed. _exit leaves out the exit handlers and buffered output
        // that the child copied from the test process.
        _exit(127);
    }
    // With this copy open ReadAll would never see the end of the pipe. Once it is closed, an Xvfb
    // that dies without writing ends the read at once and leaves written empty.
    close(number[1]);
    // Xvfb writes the number once it accepts clients.
    std::string written = ReadAll(number[0]);
    close(number[0]);
    // The number comes with a line end: "99\n" is cut to "99", and name_ becomes ":99".
    while (!written.empty() && (written.back() == '\n' || written.back() == ' ')) {
        written.pop_back();
    }
    if (written.empty()) {
        // The destructor does not run for a constructor that throws, so the child is ended and
        // reaped here.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start (is it installed?)");
    }
    name_ = ":" + written;
    // The number can come before the server answers its first client.
    auto deadline = Clock::now() + std::chrono::seconds(30);
    // xdotool prints the pointer's position once the server answers, and nothing on standard
    // output before that.
    while (xdotool({"getmouselocation"}).empty()) {
        if (Clock::now() > deadline) {
            throw std::runtime_error("Xvfb on " + name_ + " does not answer");
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

XvfbDisplay::~XvfbDisplay() {
    // SIGTERM rather than SIGKILL lets Xvfb remove its lock file and socket, which frees the
    // display number; waitpid then keeps it from staying a zombie.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

std::vector<std::string> XvfbDisplay::clientEnvironment() const {
    return {"DISPLAY=" + name_,
            "LSAN_OPTIONS=suppressions=" GTRX_SOURCE_DIR "/tests/e2e/fontconfig.supp"};
}

// A fresh process for each call. Only exit status 127, the child's own sign that exec failed,
// throws; other failures, such as a search without a match, just give whatever was printed, often
// nothing.
std::string XvfbDisplay::xdotool(const std::vector<std::string>& arguments) const {
    int output[2];
    if (pipe(output) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        // Both original ends go, so that standard output is the child's only hold on the pipe and
        // its exit ends the parent's read.
        close(output[0]);
        close(output[1]);
        // Set after the fork, so the test process keeps its own DISPLAY.
        setenv("DISPLAY", name_.c_str(), 1);
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv = Argv(command);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(output[1]);
    // Read to the end before waitpid: a child blocked on a full pipe would never exit if the
    // parent waited first.
    std::string text = ReadAll(output[0]);
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        throw std::runtime_error("xdotool could not be run (is it installed?)");
    }
    return text;
}

std::string XvfbDisplay::waitForWindow(const std::string& title, double timeoutSeconds) const {
    auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // The body runs before the deadline is looked at, so even a timeout of 0 searches once.
    do {
        std::string found = xdotool({"search", "--onlyvisible", "--name", title});
        if (!found.empty()) {
            // The search prints one id per line; of "4194307\n4194310\n" the first, "4194307", is
            // returned.
            return found.substr(0, found.find('\n'));
        }
        std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < deadline);
    return {};
}

// A window that has not come up yet counts as gone, so a caller first waits for it with
// waitForWindow.
bool XvfbDisplay::waitUntilGone(const std::string& title, double timeoutSeconds) const {
    auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    do {
        if (xdotool({"search", "--onlyvisible", "--name", title}).empty()) {
            return true;
        }
        std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < deadline);
    return false;
}

void XvfbDisplay::type(const std::string& window, const std::string& text) const {
    // The typing below names no window and goes to whichever has the focus; --sync holds it back
    // until the focus has really moved.
    xdotool({"windowfocus", "--sync", window});
    xdotool({"type", "--delay", "20", text});
}

// The argument keys is one xdotool key name or chord: "alt+t" is pressed as a unit, not typed as
// text.
void XvfbDisplay::key(const std::string& window, const std::string& keys) const {
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", keys});
}

std::string XvfbDisplay::copied(const std::function<void()>& copy, double timeoutSeconds) const {
    ServerConnection server(name_);
    Display* display = server.display;
    Window root = DefaultRootWindow(display);
    // Never mapped; it serves only as an owner that can be told from a client's. It goes when the
    // connection closes, as windows do with the client that made them.
    Window placeholder = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    XSetSelectionOwner(display, clipboard, placeholder, CurrentTime);
    // Xlib buffers requests. Without this the claim could reach the server after the client's own
    // and take the clipboard back from it.
    XSync(display, False);
    copy();
    auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (XGetSelectionOwner(display, clipboard) == placeholder) {
        if (Clock::now() > deadline) {
            return "";
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    std::string command = "DISPLAY=" + name_ + " xclip -o -selection clipboard 2>/dev/null";
    std::string text;
    // xclip is a separate client and asks the new owner for the text. If popen fails, the result
    // is empty, as after a timeout.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        text = ReadAll(fileno(pipe));
        pclose(pipe);
    }
    return text;
}

size_t XvfbDisplay::pixelsOf(unsigned long rgb) const {
    ServerConnection server(name_);
    Display* display = server.display;
    Window root = DefaultRootWindow(display);
    XWindowAttributes screen;
    XGetWindowAttributes(display, root, &screen);
    // An image of the root window takes in the windows shown on it, so this counts what is visible
    // and not what lies covered.
    XImage* image = XGetImage(display, root, 0, 0, screen.width, screen.height, AllPlanes, ZPixmap);
    size_t count = 0;
    if (image) {
        // The server's screen is 24-bit TrueColor: a pixel is its RGB value.
        for (int y = 0; y < screen.height; ++y) {
            for (int x = 0; x < screen.width; ++x) {
                // The comparison adds 0 or 1. The mask drops bits above the 24 of the colour, so
                // an rgb with higher bits set matches nothing.
                count += (XGetPixel(image, x, y) & 0xFFFFFF) == rgb;
            }
        }
        XDestroyImage(image);
    }
    return count;
}

// Each look fetches the whole screen again, 1024 x 768 = 786432 pixels. A count of 0 is met at
// once.
bool XvfbDisplay::waitForPixels(unsigned long rgb, size_t count, double timeoutSeconds) const {
    auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (pixelsOf(rgb) < count) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

// The outcome of import is not reported: a picture that could not be written does not fail the
// test. The wait means the file is finished when this returns.
void XvfbDisplay::screenshot(const std::string& path) const {
    pid_t child = fork();
    if (child == 0) {
        execlp("import", "import", "-display", name_.c_str(), "-window", "root", path.c_str(),
               nullptr);
        _exit(127);
    }
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
}

bool XvfbDisplay::isAbove(const std::string& upper, const std::string& lower) const {
    ServerConnection server(name_);
    // The server lists the root's children bottom first; with a window
    // manager a program's window lies inside its frame, one of them.
    std::vector<Window> shown;
    for (Window child : Children(server.display, DefaultRootWindow(server.display))) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(server.display, child, &attributes) &&
            attributes.map_state == IsViewable) {
            shown.push_back(child);
        }
    }
    auto upperAt = std::find(shown.begin(), shown.end(), TopLevel(server.display, upper));
    auto lowerAt = std::find(shown.begin(), shown.end(), TopLevel(server.display, lower));
    // A later place in the list is higher on the screen: with shown {A, B, C}, C is above A, and a
    // window is not above itself. TopLevel's 0 is never in the list, so it ends as false.
    return upperAt != shown.end() && lowerAt != shown.end() && upperAt > lowerAt;
}

std::string XvfbDisplay::transientFor(const std::string& window) const {
    ServerConnection server(name_);
    Window owner = 0;
    if (!XGetTransientForHint(server.display, std::stoul(window), &owner) || owner == 0) {
        return "";
    }
    // Decimal, to compare equal with the ids xdotool prints.
    return std::to_string(owner);
}

bool XvfbDisplay::onScreen(const std::string& window) const {
    ServerConnection server(name_);
    // Coordinates are relative to the parent, so only the child of the root has x and y that can
    // be held against the screen.
    Window frame = TopLevel(server.display, window);
    XWindowAttributes attributes;
    XWindowAttributes screen;
    return frame && XGetWindowAttributes(server.display, frame, &attributes) &&
           XGetWindowAttributes(server.display, DefaultRootWindow(server.display), &screen) &&
           attributes.x >= 0 && attributes.y >= 0 &&
           attributes.x + attributes.width + 2 * attributes.border_width <= screen.width &&
           attributes.y + attributes.height + 2 * attributes.border_width <= screen.height;
}

WindowManager::WindowManager(const XvfbDisplay& display) {
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        setenv("DISPLAY", display.name().c_str(), 1);
        execlp("openbox", "openbox", nullptr);
        _exit(127);
    }
    // openbox announces itself on the root window before it manages
    // windows, and a window mapped in between is never shown: it is ready
    // once a window of the test's own comes up in a frame. That window is
    // mapped again until then, as a map that came too early is lost.
    ServerConnection server(display.name());
    Display* x = server.display;
    // False creates the atom when it is missing, so the property can be asked for before openbox
    // has run.
    Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    Window probe = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 10, 10, 0, 0, 0);
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!Framed(x, probe)) {
        // waitpid returns the pid as soon as openbox has ended, for instance with 127 after a
        // failed exec, so that case fails without sitting out the 30 seconds.
        if (Clock::now() > deadline || waitpid(pid_, nullptr, WNOHANG) == pid_) {
            throw std::runtime_error("openbox did not start (is it installed?)");
        }
        if (HasProperty(x, DefaultRootWindow(x), check)) {
            XMapWindow(x, probe);
            XSync(x, False);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    XDestroyWindow(x, probe);
    // The server has handled the removal before the constructor returns, so no test finds the
    // probe among its windows.
    XSync(x, False);
}

// Killed outright: under load openbox was seen to miss a SIGTERM and wait
// for events for ever, and it keeps nothing worth ending it gently for.
WindowManager::~WindowManager() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

}  // namespace gtrx::test
