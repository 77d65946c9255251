#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "app/reply_output.h"
#include "net/connection_view.h"

// What batch mode does with what the connection reports: it counts the blocks and, when asked,
// writes each one out as it came (-o); it notes when the text has all gone out, and how a
// connection that failed failed. Nothing is shown.
class BatchView final : public ConnectionView {
  public:
    // output, when not null, takes every block received.
    explicit BatchView(ReplyOutput* output) : output_(output) {}

    std::size_t Blocks() const { return iBlocks_; }
    bool SentEverything() const { return bSentEverything_; }
    const std::optional<SocketFailure>& Failure() const { return failure_; }

    void ConnectionOpened() override {}
    void ConnectionMade() override {}
    void BlockReceived(std::string_view bytes, std::u16string_view sText) override;
    void UnfinishedCharacter(std::u16string_view) override {}
    void ConnectionEnded() override {}
    void ConnectionFailed(const SocketFailure& failure) override { failure_ = failure; }
    void ConnectionClosedByHost() override {}
    void SendProgress() override {}
    void SendComplete() override { bSentEverything_ = true; }

  private:
    ReplyOutput* output_;
    std::size_t iBlocks_ = 0;
    bool bSentEverything_ = false;
    std::optional<SocketFailure> failure_;
};
