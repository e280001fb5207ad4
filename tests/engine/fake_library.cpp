#include "tests/engine/fake_library.h"

#include <cstdio>

#include "platform/blocking_hook.h"

namespace gtrx::test {

FakeLibrary::FakeLibrary() {
    current_ = this;
    entryPoints_.SetProgressMeterHwnd = [](TrovelWindow) {};
    entryPoints_.GoGetThisURL = [](const char* url, FetchRecord* record) {
        return Fetch(url, record);
    };
    entryPoints_.GoGetThisURLbyProxy = [](const char* proxy, const char* url, FetchRecord* record) {
        return Fetch(std::string(proxy) + " " + url, record);
    };
    entryPoints_.Abort = [] {
        ++current_->aborts;
        platform::CancelBlockingCall();  // as closing the transfer's socket does
        return 1;
    };
    entryPoints_.StartupTrovel = [] { return 1; };
    entryPoints_.ShutdownTrovel = [] {};
    entryPoints_.SetUserAgent = [](const char*) { return 1; };
    entryPoints_.SetCAFile = [](const char*) { return 1; };
    entryPoints_.SetFollowRedirections = [](int flag) { current_->followRedirections = flag; };
    entryPoints_.SetRequestHeaders = [](const char* lines) {
        current_->headerLines.push_back(lines);
        return current_->refuseHeaderLines ? 0 : 1;
    };
    entryPoints_.UtlGetLastHttpStatus = [] { return current_->httpStatus; };
    entryPoints_.UtlGetLastHttpField = [](const char* name, char* value, uint32_t size) {
        auto found = current_->httpFields.find(name);
        std::string text = found == current_->httpFields.end() ? "" : found->second;
        snprintf(value, size, "%s", text.c_str());
        return found == current_->httpFields.end() ? 0 : 1;
    };
}

FakeLibrary::~FakeLibrary() {
    current_ = nullptr;
}

int FakeLibrary::Fetch(const std::string& request, FetchRecord* record) {
    current_->requests.push_back(request);
    current_->records.push_back(*record);
    return current_->attempt ? current_->attempt(*record) : 0;
}

}  // namespace gtrx::test
