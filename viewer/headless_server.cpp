/*
 * Runs the help service around a poll() loop and prints what a window would show. HelpServer tells
 * through its watch callback which descriptors it wants read, the loop hands the ready ones back
 * to handleReadable(), and what the commands ask for reaches HeadlessViewer. A signal ends the
 * loop by way of stopPipe, so that stop() runs in normal code and not in the handler.
 */
#include "viewer/headless_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "flatfile/flat_file_reader.h"
#include "flatfile/windows1252.h"
#include "viewer/help_server.h"

namespace gtrx {
namespace {

int stopPipe[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions, and write() is one; the byte's value
// is not looked at.
void RequestStop(int) {
    char c = 's';
    (void)!write(stopPipe[1], &c, 1);
}

// Keeps the opened models and reports what it would show.
class HeadlessViewer : public HelpViewer {
  public:
    bool openInfobase(const std::string& path, int) override {
        if (!infobases_.count(path)) {
            Result<std::unique_ptr<FlatFileModel>> read = ReadInfobase(path);
            if (!read.ok()) {
                say("cannot open " + read.status().message());
                return false;
            }
            infobases_[path] = std::move(read.value());
        }
        say("open " + path);
        return true;
    }
    const FlatFileModel* openedInfobase(const std::string& path) override {
        auto found = infobases_.find(path);
        return found == infobases_.end() ? nullptr : found->second.get();
    }
    void showRecord(const std::string& path, uint32_t record) override {
        // at() throws for a path that is not open, so openInfobase() must have succeeded for it
        // first.
        const FlatFileModel& model = *infobases_.at(path);
        say("show " + path + " record " + std::to_string(record) + " [" +
            std::string(model.levelName(model.records()[record])) + "] " + model.heading(record));
    }
    void raise(const std::string& path) override { say("raise " + path); }
    void closeInfobase(const std::string& path) override {
        infobases_.erase(path);
        say("close " + path);
    }

  private:
    static void say(const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    std::map<std::string, std::unique_ptr<FlatFileModel>> infobases_;
};

}  // namespace

int RunHeadlessServer() {
    // The pipe comes before the handlers, which write to it.
    if (pipe2(stopPipe, O_CLOEXEC) != 0) {
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    std::set<int> watched;
    HeadlessViewer viewer;
    HelpServer server(viewer, [&watched](int fd, bool watch) {
        if (watch) {
            watched.insert(fd);
        } else {
            watched.erase(fd);
        }
    });
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "gtxview: %s\n", error.c_str());
        return 1;
    }
    std::printf("serving\n");
    std::fflush(stdout);
    for (;;) {
        std::vector<pollfd> fds{{stopPipe[0], POLLIN, 0}};
        for (int fd : watched) {
            fds.push_back({fd, POLLIN, 0});
        }
        // A signal makes poll() fail with EINTR; the next round then finds the byte in the pipe.
        if (poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        if (fds[0].revents) {
            break;
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            // Handling one descriptor can take another out of watched, so each is looked up again
            // before its turn.
            if (fds[i].revents && watched.count(fds[i].fd)) {
                server.handleReadable(fds[i].fd);
            }
        }
    }
    server.stop();
    return 0;
}

}  // namespace gtrx
