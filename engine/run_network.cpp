#include "engine/run_network.h"

#include "engine/transfer.h"

namespace gtrx {

// By default a network fetches nothing ahead.
std::unique_ptr<TransferChannel> RunNetwork::OpenTransferChannel() {
    return nullptr;
}

bool RunNetwork::RequestAhead(RetrievalRun&, const UrlEntry&, TransferRequest&) {
    return false;
}

}  // namespace gtrx
