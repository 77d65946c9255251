#include "app/batch_view.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "app/chain_file.h"
#include "codec/escapes.h"
#include "words/connection_words.h"
#include "words/say.h"

BatchView::BatchView(ReplyOutput* output, bool bVerbose, std::string sHost, int iPort,
                     bool bPortGiven)
    : output_(output),
      bVerbose_(bVerbose),
      sHost_(std::move(sHost)),
      iPort_(iPort),
      bPortGiven_(bPortGiven),
      sWhere_(words::Where(sHost_, iPort_)) {}

void WriteLine(std::string_view sLine) {
    const std::string sSafe = WithUnprintableEscaped(sLine);
    std::fprintf(stderr, "kelvaro: %s\n", sSafe.c_str());
}

void BatchView::Say(const std::string& sLine) const {
    if (bVerbose_) WriteLine(sLine);
}

void BatchView::ConnectionOpened() {
    bSaidConnected_ = false;
    Say(words::Connecting(sWhere_));
}

// A connection that turns to TLS after a plain opening is connected once: its TLS is said when it
// comes.
void BatchView::ConnectionMade(const TlsSession* secured) {
    if (!std::exchange(bSaidConnected_, true)) Say(words::Connected(sWhere_));
    if (secured == nullptr) return;
    Say(words::OneList(secured->Agreed()));
    // Asked of the module only when wanted: a chain in words and as PEM is not made for nobody.
    if (bShowChain_) ShowTheChain(secured->Chain());
    if (!sChainFile_.empty()) KeepTheChain(secured->ChainPem());
}

void BatchView::ShowTheChain(const std::string& sChain) const {
    if (!bShowChain_) return;
    for (std::size_t at = 0; at < sChain.size();) {
        const std::size_t end = std::min(sChain.find('\n', at), sChain.size());
        Say(sChain.substr(at, end - at));
        at = end + 1;
    }
}

// A chain that cannot be kept is said, whether or not -v asks: it was asked for.
void BatchView::KeepTheChain(const std::string& sPem) const {
    if (sChainFile_.empty()) return;
    if (sPem.empty()) {
        WriteLine(words::Say("the service sent no certificate: %1 was not written", {sChainFile_}));
        return;
    }
    if (std::string sWhy; !SaveChain(sChainFile_, sPem, sWhy)) {
        WriteLine(words::Say("cannot write the certificates to %1: %2", {sChainFile_, sWhy}));
    }
}

void BatchView::BlockReceived(std::string_view bytes, std::u16string_view) {
    if (plainTaker_) {
        plainTaker_(bytes);
        return;
    }
    if (UntilMatched()) return;
    if (iBlocks_++ == 0) firstBlockAt_ = std::chrono::steady_clock::now();
    // Worded only for -v: each block's line is not made, and looked up in a catalogue, for nobody.
    if (bVerbose_) WriteLine(words::Received(bytes.size()));
    if (until_ != nullptr) bytes = bytes.substr(0, until_->Take(bytes));
    if (output_ != nullptr) output_->Write(bytes);
}

bool BatchView::MemoryRanOut() const {
    return failure_ && failure_->kind == SocketFailure::kSystemError && failure_->iError == ENOMEM;
}

// A connection that could not be made, a TLS failure and memory running out are said whether or
// not -v asks: their statuses are their own, and a script's log should say which host failed how.
// A connection lost after it was made is said with -v only, as what it cost is in the status.
void BatchView::ConnectionFailed(const SocketFailure& failure) {
    failure_ = failure;
    if (failure.kind == SocketFailure::kTlsFailed) {
        // What the service sent is shown and kept before why it failed, which it explains.
        ShowTheChain(failure.sChain);
        KeepTheChain(failure.sChainPem);
        WriteLine(words::TlsFailed(sWhere_) + ": " + words::TlsReason(failure) +
                  words::TlsWayForward(failure, bStartTlsGiven_));
        return;
    }
    if (MemoryRanOut()) {
        // Not translated: what memory there is goes to saying so.
        WriteLine("out of memory");
        return;
    }
    if (failure.bWasConnected) {
        Say(words::OneLine(words::Lost(sWhere_) + "\n" +
                           words::FailureReason(failure, sHost_, iPort_)));
        return;
    }
    const bool bNoPort = failure.kind == SocketFailure::kInvalidPort && !bPortGiven_;
    WriteLine(words::OneLine(words::CouldNotConnect(sWhere_) + "\n" +
                             (bNoPort ? words::Say("No port given (-p)")
                                      : words::FailureReason(failure, sHost_, iPort_))));
}

// A close without close_notify is said even without -v, as -k is: what came may have been cut
// short by anyone on the path, and nothing else would tell.
void BatchView::ConnectionClosedByHost(bool bWithoutCloseNotify) {
    if (until_ != nullptr) until_->End();
    if (bWithoutCloseNotify) {
        WriteLine(words::Say("%1: the reply may be cut short",
                             {words::ClosedWithoutCloseNotify(sWhere_)}));
    } else {
        Say(words::ClosedBy(sWhere_));
    }
}

void BatchView::SendComplete() {
    if (!iSending_) return;
    bSentEverything_ = true;
    Say(words::Sent(*iSending_, sWhere_));
    iSending_.reset();
}
