// The run cache's writer thread: the order and grouping of its writes, how
// many may wait (what a kill can lose), and waiting for one URL's writes.
#include "engine/cache_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

namespace gtrx::test {
namespace {

CacheWrite Write(const std::string& url, bool confirmation) {
    CacheWrite write;
    write.confirmation = confirmation;
    write.response.url = url;
    return write;
}

// Records the batches applied; while held, the writer's thread waits in
// apply, as it would in a slow commit.
class Recorder {
  public:
    void apply(std::vector<CacheWrite>& batch) {
        std::unique_lock<std::mutex> lock(lock_);
        inApply_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
        std::string urls;
        for (const CacheWrite& write : batch) {
            urls += (urls.empty() ? "" : " ") + write.response.url;
        }
        batches_.push_back(urls);
    }
    void hold() {
        std::lock_guard<std::mutex> lock(lock_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(lock_);
            held_ = false;
        }
        changed_.notify_all();
    }
    void awaitApply() {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [&] { return inApply_; });
    }
    std::vector<std::string> batches() {
        std::lock_guard<std::mutex> lock(lock_);
        return batches_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool held_ = false;
    bool inApply_ = false;
    std::vector<std::string> batches_;
};

TEST(CacheWriterTest, StoresGoAloneAndConfirmationsTogetherInOrder) {
    Recorder recorder;
    {
        CacheWriter writer([&](std::vector<CacheWrite>& batch) { recorder.apply(batch); });
        recorder.hold();
        writer.add(Write("s1", false));
        recorder.awaitApply();
        for (const char* url : {"c1", "c2", "c3"}) {
            writer.add(Write(url, true));
        }
        writer.add(Write("s2", false));
        writer.add(Write("c4", true));
        recorder.release();
    }  // the writer ends once everything added is applied
    EXPECT_EQ(recorder.batches(), (std::vector<std::string>{"s1", "c1 c2 c3", "s2", "c4"}));
}

// A kill loses what waits: adding a store beyond the waiting ones blocks
// until the writer takes one.
TEST(CacheWriterTest, AtMostAFewStoresWaitForTheWriter) {
    Recorder recorder;
    CacheWriter writer([&](std::vector<CacheWrite>& batch) { recorder.apply(batch); });
    recorder.hold();
    writer.add(Write("in hand", false));
    recorder.awaitApply();
    for (size_t n = 0; n < CacheWriter::kStoresWaiting; ++n) {
        writer.add(Write("waiting " + std::to_string(n), false));
    }
    std::atomic<bool> added = false;
    std::future<void> adding = std::async(std::launch::async, [&] {
        writer.add(Write("one more", false));
        added = true;
    });
    EXPECT_EQ(adding.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_FALSE(added);
    recorder.release();
    adding.get();
    writer.flush();
    EXPECT_EQ(recorder.batches().size(), CacheWriter::kStoresWaiting + 2);
}

// Looking a URL up waits for its writes, and only for those (a confirmation
// does not sit out the moment confirmations gather for).
TEST(CacheWriterTest, WaitingForOneUrlsWrites) {
    Recorder recorder;
    CacheWriter writer([&](std::vector<CacheWrite>& batch) { recorder.apply(batch); });
    writer.awaitWritesOf(CacheKind::Document, "nothing written");
    EXPECT_TRUE(recorder.batches().empty());
    writer.add(Write("a", true));
    writer.add(Write("b", true));
    writer.awaitWritesOf(CacheKind::Robots, "b");  // another kind: nothing to wait for
    writer.awaitWritesOf(CacheKind::Document, "b");
    EXPECT_EQ(recorder.batches(), (std::vector<std::string>{"a b"}));
}

}  // namespace
}  // namespace gtrx::test
