#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/line_pattern.h"
#include "app/reply_output.h"
#include "net/connection_view.h"

// One line on standard error after "kelvaro: ", its control characters escaped: words from
// outside (a certificate's names, OpenSSL's, a host text) could otherwise act on a terminal.
void WriteLine(std::string_view sLine);

// What batch mode does with what the connection reports: it counts the blocks and, when asked,
// writes each one out as it came (-o); it notes when the text has all gone out, and how a
// connection that failed failed. With -v it says each thing that happens in one line on standard
// error, in the words the window uses for its notices; standard output is never touched by that.
class BatchView final : public ConnectionView {
  public:
    // output, when not null, takes every block received. sHost and iPort are where the connection
    // goes, as the socket is given them; bPortGiven, whether -p gave the port or it was left out.
    BatchView(ReplyOutput* output, bool bVerbose, std::string sHost, int iPort, bool bPortGiven);

    std::size_t Blocks() const { return iBlocks_; }
    // When the first block of the reply came.
    std::optional<std::chrono::steady_clock::time_point> FirstBlockAt() const {
        return firstBlockAt_;
    }
    bool SentEverything() const { return bSentEverything_; }
    const std::optional<SocketFailure>& Failure() const { return failure_; }
    bool MemoryRanOut() const;

    // The text, of so many bytes, is being handed to the connection; or the last of standard
    // input, which makes so many in all. Until then the connection running dry is no news.
    // Bytes handed over since the output last ran dry add up (-I's lines).
    void Sending(std::size_t iBytes) {
        iSending_ = iSending_.value_or(0) + iBytes;
        bSentEverything_ = false;
    }
    // With --until, the reply ends at the first line that matches: what comes after it is
    // neither counted nor written.
    void ReadUntil(ReplyUntil* until) { until_ = until; }
    const ReplyUntil* Until() const { return until_; }
    bool UntilMatched() const { return until_ != nullptr && until_->Matched(); }
    // The run speaks a protocol's plain opening before TLS (--starttls).
    void StartTlsGiven(bool bGiven) { bStartTlsGiven_ = bGiven; }
    // With --save-chain, the certificates a TLS service sent go to this file, as PEM.
    void SaveChainTo(std::string sPath) { sChainFile_ = std::move(sPath); }
    // With -v -v, the certificates a TLS service sent are said too, a line at a time.
    void ShowChain(bool bShow) { bShowChain_ = bShow; }
    // Says in one line, with -v, what is not a report of the connection (no reply in time).
    void Say(const std::string& sLine) const;
    // While take is set, each block received goes to it rather than being counted and written
    // out: what a plain opening before TLS reads is no part of the reply.
    void TakePlainBlocks(std::function<void(std::string_view)> take) {
        plainTaker_ = std::move(take);
    }

    // Batch mode writes what comes as bytes, and quotes none of it as text.
    bool ShowsText() const override { return false; }
    void ConnectionOpened() override;
    void ConnectionMade(const TlsSession* secured) override;
    void BlockReceived(std::string_view bytes, std::u16string_view sText) override;
    void UnfinishedCharacter(std::u16string_view) override {}
    void ConnectionEnded() override {}
    void ConnectionFailed(const SocketFailure& failure) override;
    void ConnectionClosedByHost(bool bWithoutCloseNotify) override;
    void SendProgress() override {}
    void SendComplete() override;

  private:
    void ShowTheChain(const std::string& sChain) const;
    void KeepTheChain(const std::string& sPem) const;

    ReplyOutput* output_;
    bool bVerbose_;
    bool bShowChain_ = false;
    bool bStartTlsGiven_ = false;
    bool bSaidConnected_ = false;
    std::string sChainFile_;
    std::string sHost_;
    int iPort_;
    bool bPortGiven_;
    std::string sWhere_;
    std::size_t iBlocks_ = 0;
    std::optional<std::chrono::steady_clock::time_point> firstBlockAt_;
    std::optional<std::size_t> iSending_;
    bool bSentEverything_ = false;
    std::optional<SocketFailure> failure_;
    std::function<void(std::string_view)> plainTaker_;
    ReplyUntil* until_ = nullptr;
};
