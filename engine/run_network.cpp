#include "engine/run_network.h"

#include "engine/transfer.h"

namespace gtrx {

// By default a network fetches nothing ahead.
std::unique_ptr<TransferChannel> RunNetwork::OpenTransferChannel() {
    return nullptr;
}

bool RunNetwork::RequestAhead(RetrievalRun&, const UrlEntry&, CacheKind, TransferRequest&) {
    return false;
}

// By default nothing is answered without a request.
bool RunNetwork::AnswersWithoutAsking(RetrievalRun&, const UrlEntry&, CacheKind) {
    return false;
}

}  // namespace gtrx
