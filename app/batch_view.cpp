#include "app/batch_view.h"

#include <cstdio>
#include <utility>

#include "net/connection_words.h"

BatchView::BatchView(ReplyOutput* output, bool bVerbose, std::string sHost, int iPort)
    : output_(output),
      bVerbose_(bVerbose),
      sHost_(std::move(sHost)),
      iPort_(iPort),
      sWhere_(words::Where(sHost_, iPort_)) {}

void BatchView::Say(const std::string& sLine) const {
    if (bVerbose_) std::fprintf(stderr, "kelvaro: %s\n", sLine.c_str());
}

void BatchView::ConnectionOpened() {
    Say(words::Connecting(sWhere_));
}

void BatchView::ConnectionMade(const TlsStream* secured) {
    Say(words::Connected(sWhere_));
    if (secured != nullptr) Say(secured->Agreed());
}

void BatchView::BlockReceived(std::string_view bytes, std::u16string_view) {
    ++iBlocks_;
    Say(words::Received(bytes.size()));
    if (output_ != nullptr) output_->Write(bytes);
}

// A TLS failure is said whether or not -v asks, as its status is its own.
void BatchView::ConnectionFailed(const SocketFailure& failure) {
    failure_ = failure;
    if (failure.kind == SocketFailure::kTlsFailed) {
        std::fprintf(stderr, "kelvaro: %s: %s\n", words::TlsFailed(sWhere_).c_str(),
                     failure.sTls.c_str());
        return;
    }
    const std::string sWhat =
        failure.bWasConnected ? words::Lost(sWhere_) : words::CouldNotConnect(sWhere_);
    Say(words::OneLine(sWhat + "\n" + words::FailureReason(failure, sHost_, iPort_)));
}

void BatchView::ConnectionClosedByHost(bool bWithoutCloseNotify) {
    Say(bWithoutCloseNotify ? words::ClosedWithoutCloseNotify(sWhere_) : words::ClosedBy(sWhere_));
}

void BatchView::SendComplete() {
    bSentEverything_ = true;
    Say(words::Sent(iSending_, sWhere_));
}
