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

void BatchView::ConnectionMade() {
    Say(words::Connected(sWhere_));
}

void BatchView::BlockReceived(std::string_view bytes, std::u16string_view) {
    ++iBlocks_;
    Say(words::Received(bytes.size()));
    if (output_ != nullptr) output_->Write(bytes);
}

void BatchView::ConnectionFailed(const SocketFailure& failure) {
    failure_ = failure;
    const std::string sWhat =
        failure.bWasConnected ? words::Lost(sWhere_) : words::CouldNotConnect(sWhere_);
    Say(words::OneLine(sWhat + "\n" + words::FailureReason(failure, sHost_, iPort_)));
}

void BatchView::ConnectionClosedByHost() {
    Say(words::ClosedBy(sWhere_));
}

void BatchView::SendComplete() {
    bSentEverything_ = true;
    Say(words::Sent(iSending_, sWhere_));
}
