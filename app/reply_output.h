#pragma once

#include <cstddef>
#include <string_view>

#include "net/connection_view.h"

// What batch mode does with what the connection reports: it counts the blocks received and, when
// asked to print them, writes each one to a descriptor exactly as it came off the socket, nothing
// decoded, changed or added. Everything else goes nowhere.
class ReplyOutput final : public ConnectionView {
  public:
    ReplyOutput(int fd, bool bPrint) : fd_(fd), bPrint_(bPrint) {}

    std::size_t Blocks() const { return iBlocks_; }
    // The descriptor could not take a block. Said on standard error in one line, except for a
    // reader that has gone away (a closed pipe), which is no news to whoever closed it.
    bool Failed() const { return bFailed_; }

    void ConnectionOpened() override {}
    void ConnectionMade() override {}
    void BlockReceived(std::string_view bytes, std::u16string_view sText) override;
    void ConnectionEnded() override {}
    void ConnectionFailed(const SocketFailure&) override {}
    void ConnectionClosedByHost() override {}
    void SendComplete() override {}

  private:
    void Write(std::string_view bytes);

    int fd_;
    bool bPrint_;
    bool bFailed_ = false;
    std::size_t iBlocks_ = 0;
};
