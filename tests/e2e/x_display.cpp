#include "tests/e2e/x_display.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace gtrx::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPollInterval = std::chrono::milliseconds(50);

// Reads what fd delivers until it is closed.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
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

std::vector<char*> Argv(std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return argv;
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
        _exit(127);
    }
    close(number[1]);
    // Xvfb writes the number once it accepts clients.
    std::string written = ReadAll(number[0]);
    close(number[0]);
    while (!written.empty() && (written.back() == '\n' || written.back() == ' ')) {
        written.pop_back();
    }
    if (written.empty()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start (is it installed?)");
    }
    name_ = ":" + written;
    // The number can come before the server answers its first client.
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (xdotool({"getmouselocation"}).empty()) {
        if (Clock::now() > deadline) {
            throw std::runtime_error("Xvfb on " + name_ + " does not answer");
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

XvfbDisplay::~XvfbDisplay() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

std::vector<std::string> XvfbDisplay::clientEnvironment() const {
    return {"DISPLAY=" + name_,
            "LSAN_OPTIONS=suppressions=" GTRX_SOURCE_DIR "/tests/e2e/fontconfig.supp"};
}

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
        close(output[0]);
        close(output[1]);
        setenv("DISPLAY", name_.c_str(), 1);
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv = Argv(command);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(output[1]);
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
    do {
        std::string found = xdotool({"search", "--onlyvisible", "--name", title});
        if (!found.empty()) {
            return found.substr(0, found.find('\n'));
        }
        std::this_thread::sleep_for(kPollInterval);
    } while (Clock::now() < deadline);
    return {};
}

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
    xdotool({"windowfocus", "--sync", window});
    xdotool({"type", "--delay", "20", text});
}

void XvfbDisplay::key(const std::string& window, const std::string& keys) const {
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", keys});
}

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
    Display* display = XOpenDisplay(name_.c_str());
    if (!display) {
        throw std::runtime_error("cannot open display " + name_);
    }
    // Without a window manager the programs' windows are the root's own
    // children, which the server lists bottom first.
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> shown;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable) {
                shown.push_back(children[i]);
            }
        }
        XFree(children);
    }
    XCloseDisplay(display);
    auto upperAt = std::find(shown.begin(), shown.end(), std::stoul(upper));
    auto lowerAt = std::find(shown.begin(), shown.end(), std::stoul(lower));
    return upperAt != shown.end() && lowerAt != shown.end() && upperAt > lowerAt;
}

}  // namespace gtrx::test
