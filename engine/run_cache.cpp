/*
 * Puts a fetch cache between a run and its transfers. A request goes through prepare; then answer
 * may fill the result from a stored copy, or a wrapped channel transfers it and hands the outcome
 * to received, which passes a confirming 304 to confirmed and a document to keep. What is learnt
 * is queued as a CacheWrite, which the writer carries out in apply. found_ and written_ tell
 * lookUp whether memory will do or the cache file must be read; lock_ guards them and cache_. A
 * failure of the cache file makes giveUp drop it, and the run goes on without it.
 */
#include "engine/run_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>

#include "engine/header_lines.h"
#include "engine/retrieval_run.h"
#include "engine/run_messages.h"
#include "foundation/field_text.h"
#include "platform/temp_file.h"

namespace gtrx {
namespace {

using Code = CacheStatus::Code;

std::string_view SchemeOf(std::string_view url) {
    // Without a colon find gives npos, and the min turns that into the whole string. The result is
    // a view into url and lives no longer than it.
    return url.substr(0, std::min(url.find(':'), url.size()));
}

bool IsHttp(std::string_view url) {
    std::string_view scheme = SchemeOf(url);
    return scheme == "http" || scheme == "https";
}

bool IsFileUrl(std::string_view url) {
    return SchemeOf(url) == "file";
}

// Status 0 passes along with 2xx, while 301 or 404 does not. prepare sends validators only for
// copies that pass, and finish reports only such entries as gone.
bool IsSuccess(int status) {
    return status == 0 || (status >= 200 && status < 300);
}

bool IsGoneStatus(int status) {
    return status == 404 || status == 410;
}

// An answer that says something about the document: not a server in
// trouble (429, 5xx), not a 304 (whose copy is kept already), not an
// interim one.
bool IsKeptStatus(int status) {
    return status == 0 || (status >= 200 && status < 500 && status != 304 && status != 429);
}

// The validators of entry as header lines, those that can be sent.
std::string ValidatorLines(const CachedResponse& entry) {
    std::string lines;
    for (auto [name, value] : {std::pair{"If-None-Match: ", &entry.etag},
                               {"If-Modified-Since: ", &entry.lastModified}}) {
        // An entry with an etag and no modification time yields one line. A value that would make
        // a malformed header line is left out, and the request then goes without that validator.
        // Lines are joined by CR LF with none at the end, as prepare expects when it appends them.
        std::string line = name + *value;
        if (!value->empty() && !HeaderLineError(line)) {
            lines.append(lines.empty() ? "" : "\r\n").append(line);
        }
    }
    return lines;
}

// The charset parameter of a content type, in small letters.
std::string CharsetOf(std::string_view contentType) {
    std::string lowered(contentType);
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 would be where char is signed.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    size_t at = lowered.find("charset=");
    if (at == std::string::npos) {
        return {};
    }
    // The 8 is the length of "charset=". From 'Text/HTML; Charset="UTF-8"; a=b' this takes
    // '"utf-8"; a=b', the cut at the semicolon leaves '"utf-8"', and removing quotes and spaces
    // leaves 'utf-8'.
    std::string value = lowered.substr(at + 8);
    value = value.substr(0, std::min(value.find(';'), value.size()));
    value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
    value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
    return value;
}

// The whole file at path, when it holds at most limit bytes.
std::optional<std::string> ReadBody(const std::string& path, uint64_t limit) {
    // Opened at its end, so that tellg gives the size and a file over the limit is turned down
    // before memory is taken for it.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return std::nullopt;
    }
    std::streamoff size = file.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > limit) {
        return std::nullopt;
    }
    std::string body(static_cast<size_t>(size), '\0');
    file.seekg(0);
    file.read(body.data(), size);
    // A file that shrank since it was measured fails the read and gives none, not a body padded
    // with zeros. An empty file gives an empty string, which is not the same as none.
    return file ? std::optional(std::move(body)) : std::nullopt;
}

// Writes body to fd, which it closes; false when it could not.
bool WriteAll(int fd, const std::string& body) {
    size_t written = 0;
    while (written < body.size()) {
        ssize_t count = ::write(fd, body.data() + written, body.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A count of 0 ends the loop as an error does, since trying again might never get further;
        // the length comparison below then reports the failure.
        if (count <= 0) {
            break;
        }
        written += static_cast<size_t>(count);
    }
    bool whole = written == body.size();
    // close comes first in the expression so that the descriptor is released even after a short
    // write. Its own failure counts too, as some file systems report a write error only there.
    return ::close(fd) == 0 && whole;
}

// Writes body over the file at path (a 304's, holding its head): a file
// reused costs less than one made and removed. Never cut to nothing first:
// the file system flushes a file truncated to nothing and written anew.
bool WriteOver(const std::string& path, const std::string& body) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat info;
    // Only a regular file is written over. A longer one is cut to the new length first, or its old
    // tail would follow the body: a 300-byte file taking 200 bytes is cut to 200, one taking 5000
    // simply grows. An empty body is refused, as it would mean cutting to nothing; WriteTemporary
    // then makes a new file.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || body.empty() ||
        (static_cast<uint64_t>(info.st_size) > body.size() &&
         ::ftruncate(fd, static_cast<off_t>(body.size())) != 0)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    return WriteAll(fd, body);
}

// A file holding body, as the network library makes its result files: the
// file at reuse written over when there is one, else a new temporary file;
// empty when it cannot be written.
std::string WriteTemporary(const std::string& body, const std::string& reuse) {
    // When the file cannot be reused it is removed, so after this call the name in reuse is either
    // the one returned or gone. Callers must go on with the returned path.
    if (!reuse.empty()) {
        if (WriteOver(reuse, body)) {
            return reuse;
        }
        ::unlink(reuse.c_str());
    }
    std::string path;
    int fd = platform::OpenNewTempFile("trb", &path);
    if (fd < 0) {
        return {};
    }
    if (!WriteAll(fd, body)) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

// The freshness an entry's verdict keeps; none for a number that names none.
Freshness FreshnessOf(int verdict) {
    // The verdict is a plain number from the cache entry, so its range is checked before the cast.
    // This relies on Gone being the highest value of Freshness: one added above it would be read
    // back as NotCompared.
    return verdict > 0 && verdict <= static_cast<int>(Freshness::Gone)
               ? static_cast<Freshness>(verdict)
               : Freshness::NotCompared;
}

// A file URL's copy: its size, and its modification time to the nanosecond.
bool DescribeLocalFile(const FetchRecord& record, CachedResponse& response) {
    struct stat info;
    if (::stat(record.resultFile, &info) != 0) {
        return false;
    }
    response.sourceSize = info.st_size;
    // The nanoseconds are not padded, so 12 s and 5 ns give "12.5". That is no decimal fraction
    // but still differs for each pair of numbers, and compare only tests it for equality.
    response.lastModified =
        std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    return true;
}

// Holds the cache by reference, so the RunCache must outlive every channel wrapped with it.
// received runs on the thread that called transfer, before the caller sees the result.
class CachedChannel : public TransferChannel {
  public:
    CachedChannel(RunCache& cache, std::unique_ptr<TransferChannel> channel)
        : cache_(cache), channel_(std::move(channel)) {}

    void transfer(const TransferRequest& request, TransferResult& result,
                  const Progress& progress) override {
        channel_->transfer(request, result, progress);
        cache_.received(request, result);
    }
    void abort() override { channel_->abort(); }

  private:
    RunCache& cache_;
    std::unique_ptr<TransferChannel> channel_;
};

// The key of found_ for kind and url.
std::string FoundKey(CacheKind kind, const std::string& url) {
    return std::to_string(static_cast<int>(kind)) + url;
}

}  // namespace

RunCache::RunCache(std::unique_ptr<FetchCache> cache, Policy policy, uint64_t byteLimit)
    : policy_(policy),
      byteLimit_(byteLimit),
      cache_(std::move(cache)),
      writer_([this](std::vector<CacheWrite>& batch) { apply(batch); }) {
    std::vector<CachedResponse> entries;
    // Should reading all entries at once fail, foundAll_ stays false and lookUp asks the cache
    // file for each URL instead. found_ is filled without the lock, as no write has been queued
    // yet and no other thread has the object.
    if ((policy_.update || policy_.resumed) && cache_->everyEntry(&entries).ok()) {
        for (CachedResponse& entry : entries) {
            std::string key = FoundKey(entry.kind, entry.url);
            found_.emplace(std::move(key), std::move(entry));
        }
        foundAll_ = true;
    }
}

RunCache::~RunCache() = default;

void RunCache::prepare(TransferRequest& request) {
    // Decided before the validators are added below. Preparing the same request twice would take
    // those validators for private header lines, and unless the policy keeps private answers its
    // answer would no longer be kept.
    request.cached = policy_.keepPrivate || request.headerLines.empty();
    request.conditional = request.answerable = false;
    // A fresh gather asks for everything as it is: no copy changes that.
    if (!request.cached || (!policy_.update && !policy_.resumed)) {
        return;
    }
    if (policy_.update && request.cacheKind == CacheKind::Document) {
        std::lock_guard<std::mutex> hold(lock_);
        asked_.insert(request.url);
    }
    std::optional<CachedResponse> entry = lookUp(request.cacheKind, request.url);
    if (!entry) {
        return;
    }
    request.answerable = servable(*entry);
    // Validators are sent only where a 304 can be turned back into a useful copy. A stored 404 is
    // asked for plainly, so that the document comes whole if it has returned.
    if (request.answerable || !policy_.update || !IsHttp(request.url) ||
        !IsSuccess(entry->status)) {
        return;
    }
    if (std::string lines = ValidatorLines(*entry); !lines.empty()) {
        request.headerLines.append(request.headerLines.empty() ? "" : "\r\n").append(lines);
        request.conditional = true;
    }
}

std::optional<CachedResponse> RunCache::lookUp(CacheKind kind, const std::string& url) {
    std::string key = FoundKey(kind, url);
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (auto found = found_.find(key); found != found_.end()) {
            return found->second;
        }
        // With every entry read at the start, a key in neither set is known to be absent, and a
        // new URL costs no query.
        if (foundAll_ && !written_.count(key)) {
            return std::nullopt;
        }
    }
    // The lock must not be held here: the writer needs it in apply to make the very writes this
    // waits for, and both threads would stand still.
    writer_.awaitWritesOf(kind, url);
    std::lock_guard<std::mutex> hold(lock_);
    CachedResponse entry;
    std::optional<CachedResponse> found;
    if (cache_ && cache_->find(kind, url, &entry).ok()) {
        found = std::move(entry);
    }
    // A missing entry is remembered as well, so the next lookup of the URL needs no query. The
    // caller gets a copy, which stays valid when found_ changes.
    return found_[key] = found;
}

std::optional<std::string> RunCache::bodyOf(const CachedResponse& entry) {
    std::lock_guard<std::mutex> hold(lock_);
    std::string body;
    if (!cache_ || !cache_->body(entry.kind, entry.url, &body).ok()) {
        // A damaged copy is forgotten.
        std::string key = FoundKey(entry.kind, entry.url);
        // With the key in written_, the next lookUp goes to the cache file instead of concluding
        // from foundAll_ that there is no entry.
        found_.erase(key);
        written_.insert(std::move(key));
        return std::nullopt;
    }
    return body;
}

bool RunCache::servable(const CachedResponse& entry) const {
    if (!IsKeptStatus(entry.status) || IsFileUrl(entry.url)) {
        return false;
    }
    if (policy_.resumed && entry.fetchedThisRun) {
        return true;
    }
    // With a maximum age of 3600, a copy fetched 3599 seconds ago is served and one of 3600 is
    // not. A maximum of 0 serves none by age.
    return policy_.update && policy_.maxAgeSeconds > 0 &&
           std::time(nullptr) - entry.fetchedAt < policy_.maxAgeSeconds;
}

bool RunCache::answer(const TransferRequest& request, TransferResult& result) {
    if (!request.answerable || givenUp_) {
        return false;
    }
    // Looked up again, because the entry may have aged or been replaced since prepare set the
    // flag. Each false return before serve fills the result leaves it as it was, so the caller can
    // still make the request.
    std::optional<CachedResponse> entry = lookUp(request.cacheKind, request.url);
    if (!entry || !servable(*entry)) {
        return false;
    }
    std::optional<std::string> body = bodyOf(*entry);
    if (!body || !serve(*entry, *body, request.url, result, {})) {
        return false;  // the server is asked
    }
    if (!entry->fetchedThisRun) {
        // Young enough: it stands for this run as it is, its age kept.
        result.freshness = Freshness::Unchanged;
        // The confirmation carries the old fetchedAt, so a copy served by age does not grow
        // younger from one run to the next and in the end is asked for again.
        CacheWrite confirmation;
        confirmation.confirmation = true;
        confirmation.response = *entry;
        confirmation.response.verdict = static_cast<int>(result.freshness);
        write(std::move(confirmation));
    } else if (policy_.update) {
        // What the stopped run found, told again as an uninterrupted run tells it.
        result.freshness = FreshnessOf(entry->verdict);
    }
    return true;
}

bool RunCache::serve(const CachedResponse& entry, const std::string& body, const std::string& url,
                     TransferResult& result, const std::string& reuse) {
    // The file is written before result is touched, so a failure leaves the caller's result as it
    // was.
    std::string written = WriteTemporary(body, reuse);
    if (written.empty()) {
        return false;
    }
    result = {};
    result.delivered = true;
    FetchRecord& record = result.record;
    CopyField(record.resultFile, written);
    CopyField(record.url, entry.finalUrl);
    CopyField(record.scheme, SchemeOf(url));
    CopyField(record.contentType, entry.contentType);
    CopyField(record.nativeFileName, entry.nativeFileName);
    // The field has 32 bits: a longer body is recorded as 4294967295 instead of wrapping round to
    // a small number.
    record.contentLength = static_cast<uint32_t>(std::min<uint64_t>(body.size(), UINT32_MAX));
    result.reply.status = entry.status;
    result.reply.location = entry.location;
    result.reply.etag = entry.etag;
    result.reply.lastModified = entry.lastModified;
    result.end = std::chrono::steady_clock::now();
    return true;
}

void RunCache::received(const TransferRequest& request, TransferResult& result) {
    if (!request.cached || givenUp_) {
        return;
    }
    // A 304 counts as a confirmation only when validators were sent. Any other 304 fails
    // IsKeptStatus and is passed on as it came, without being kept.
    if (request.conditional && result.delivered && result.reply.status == 304) {
        confirmed(request, result);
    } else if (result.delivered && result.record.resultFile[0] != '\0' &&
               IsKeptStatus(result.reply.status)) {
        keep(request, result);
    }
}

void RunCache::confirmed(const TransferRequest& request, TransferResult& result) {
    // The name is copied out because result is replaced further down, and the file is needed until
    // serve has written over it or it is removed.
    std::string reply(FieldText(result.record.resultFile));  // the 304's own, its head
    std::optional<CachedResponse> entry = lookUp(request.cacheKind, request.url);
    std::optional<std::string> body = entry ? bodyOf(*entry) : std::nullopt;
    TransferResult copy;
    // serve gives copy the stored status, such as 200, so the caller sees a whole document and not
    // the 304. If the body is gone or cannot be written out, the reply's file is removed and the
    // result is emptied; end and progress still come from the real transfer.
    if (!body || !serve(*entry, *body, request.url, copy, reply)) {
        ::unlink(reply.c_str());
        TransferResult lost;
        lost.end = result.end;
        lost.progress = std::move(result.progress);
        lost.cachedCopyLost = true;
        result = std::move(lost);
        return;
    }
    CacheWrite confirmation;
    confirmation.confirmation = true;
    confirmation.response = std::move(*entry);
    // Unlike a copy served by age in answer, this one was confirmed by the server just now, so its
    // age starts again.
    confirmation.response.fetchedAt = std::time(nullptr);
    confirmation.response.verdict = static_cast<int>(Freshness::Unchanged);
    write(std::move(confirmation));
    copy.progress = std::move(result.progress);
    copy.end = result.end;
    copy.freshness = Freshness::Unchanged;
    result = std::move(copy);
}

void RunCache::keep(const TransferRequest& request, TransferResult& result) {
    const FetchRecord& record = result.record;
    CacheWrite store;
    CachedResponse& response = store.response;
    response.kind = request.cacheKind;
    response.url = request.url;
    response.finalUrl = FieldText(record.url);
    response.status = result.reply.status;
    response.location = result.reply.location;
    response.nativeFileName = FieldText(record.nativeFileName);
    response.etag = result.reply.etag;
    response.lastModified = result.reply.lastModified;
    response.contentType = FieldText(record.contentType);
    response.charset = CharsetOf(response.contentType);
    response.fetchedAt = std::time(nullptr);
    if (IsFileUrl(request.url)) {
        // The body stays empty for a file URL. Size and modification time stand in for it, and
        // compare uses them.
        if (!DescribeLocalFile(record, response)) {
            return;
        }
    } else if (std::optional<std::string> read = ReadBody(record.resultFile, byteLimit_)) {
        store.body = std::move(*read);
    } else {
        return;  // too large to keep, or unreadable: not kept
    }
    if (policy_.update) {
        // This must come before write, which forgets the remembered entry and queues the new one;
        // looked up afterwards, the answer would be compared with itself. The order also lets
        // compare read the old body while the cache still holds it.
        result.freshness = compare(lookUp(request.cacheKind, request.url), response, store.body);
        response.verdict = static_cast<int>(result.freshness);
    }
    write(std::move(store));
}

Freshness RunCache::compare(const std::optional<CachedResponse>& before, const CachedResponse& now,
                            const std::string& body) {
    // The order of the tests decides. No copy before gives New, even for a 404; 404 then 200 is
    // New again; 200 then 404 is Gone; 404 then 410 is Unchanged, since both mean the document is
    // absent.
    if (!before || (IsGoneStatus(before->status) && !IsGoneStatus(now.status))) {
        return Freshness::New;
    }
    if (IsGoneStatus(now.status)) {
        return IsGoneStatus(before->status) ? Freshness::Unchanged : Freshness::Gone;
    }
    if (before->status != now.status || before->location != now.location ||
        before->contentType != now.contentType) {
        return Freshness::Changed;
    }
    if (IsFileUrl(now.url)) {
        return before->sourceSize == now.sourceSize && before->lastModified == now.lastModified
                   ? Freshness::Unchanged
                   : Freshness::Changed;
    }
    // The body is read last, as the costliest test, and only when status, location and content
    // type agree. An old body that cannot be read counts as Changed.
    std::optional<std::string> old = bodyOf(*before);
    return old && *old == body ? Freshness::Unchanged : Freshness::Changed;
}

void RunCache::write(CacheWrite write) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        std::string key = FoundKey(write.response.kind, write.response.url);
        if (write.confirmation) {
            // Known as it will be, so that looking it up again waits for
            // nothing. Should the entry go before the confirmation is made
            // (evicted), the body is found missing and the server asked.
            CachedResponse& confirmed = found_[key].emplace(write.response);
            confirmed.fetchedThisRun = true;
        } else {
            // Forgetting the entry and marking the key written sends the next lookUp to the cache
            // file, once the writer has stored the new answer.
            found_.erase(key);
            written_.insert(std::move(key));
        }
    }
    writer_.add(std::move(write));
}

void RunCache::apply(std::vector<CacheWrite>& batch) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!cache_) {
        return;
    }
    CacheStatus status;
    // A batch must not be empty, and must hold either confirmations alone or a single store: the
    // first element decides for all, and a store takes nothing but the first.
    if (batch.front().confirmation) {
        std::vector<CachedResponse> entries;
        for (CacheWrite& confirmation : batch) {
            entries.push_back(std::move(confirmation.response));
        }
        status = cache_->confirmAll(entries);
    } else {
        status = cache_->store(batch.front().response, batch.front().body);
    }
    // NoRoom only means that this answer is not kept; the cache stays in use. Any other failure
    // ends its use.
    if (!status.ok() && status.code() != Code::NoRoom) {
        giveUp(status);
    }
}

// The caller holds lock_. givenUp_ is atomic because answer, received and finish read it without
// the lock. Clearing found_ makes later lookups come back empty, so prepare adds no validators for
// copies that can no longer be read.
void RunCache::giveUp(const CacheStatus& status) {
    trouble_ = status;
    cache_.reset();
    givenUp_ = true;
    found_.clear();
}

std::unique_ptr<TransferChannel> RunCache::wrap(std::unique_ptr<TransferChannel> channel) {
    return std::make_unique<CachedChannel>(*this, std::move(channel));
}

void RunCache::tell(RetrievalRun& run, const std::string& url, Freshness freshness) {
    int id = 0;
    switch (freshness) {
        case Freshness::NotCompared:
            return;
        case Freshness::New:
            id = IdNewUrl;
            ++counts_.newUrls;
            break;
        case Freshness::Changed:
            id = IdChangedUrl;
            ++counts_.changed;
            break;
        case Freshness::Unchanged:
            id = IdUnchangedUrl;
            ++counts_.unchanged;
            break;
        case Freshness::Gone:
            id = IdGoneUrl;
            ++counts_.gone;
            break;
    }
    ReportRunMessage(run, false, id, {url});
}

void RunCache::reportTrouble(RetrievalRun& run) {
    std::string message;
    {
        // The message is copied under the lock and logged after it is released. A cache_ that is
        // still there means no trouble.
        std::lock_guard<std::mutex> hold(lock_);
        if (cache_ || troubleReported_) {
            return;
        }
        troubleReported_ = true;
        message = trouble_.message();
    }
    ReportRunMessage(run, run.settings->attend != 0, IdCacheGivenUp, {message});
}

void RunCache::finish(RetrievalRun& run, bool walkedToTheEnd, bool listWhole) {
    // Writes still queued must reach the cache file first, or documents fetched at the very end
    // would look left behind by this run. A last write may also fail, hence the check that
    // follows.
    writer_.flush();
    if (givenUp_) {
        reportTrouble(run);  // perhaps by the last document's write
        return;
    }
    std::vector<CachedResponse> left;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (policy_.update && listWhole) {
            if (CacheStatus status = cache_->leftByThisRun(CacheKind::Document, &left);
                !status.ok()) {
                giveUp(status);
                left.clear();
            }
        }
        // cache_ is tested again because the query above may just have given it up.
        if (cache_ && walkedToTheEnd) {
            if (CacheStatus status = cache_->finishRun(); !status.ok()) {
                giveUp(status);
            }
        }
    }
    for (const CachedResponse& entry : left) {
        // A document that was asked for but answered with, say, 503 was not kept and so is among
        // those left, but asked_ holds its URL and it is not called gone. Entries already stored
        // as 404 are not reported a second time.
        if (IsSuccess(entry.status) && !asked_.count(entry.url)) {
            tell(run, entry.url, Freshness::Gone);
        }
    }
    reportTrouble(run);
}

}  // namespace gtrx
