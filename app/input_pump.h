#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "net/connection.h"
#include "net/event_loop.h"

// A descriptor's bytes (standard input, for -i) handed to the connection as they are read rather
// than read whole first: a chunk at a time while the connection holds fewer than kMostWaiting
// bytes not yet sent, so that the service's pace holds the reading back and what is held stays
// bounded however long the input. A regular file is read in large chunks, each as soon as there
// is room; anything else (a pipe, a terminal) once the loop says it is readable. At the end, the
// given end (CR LF, or nothing) goes out after the last byte, in the same write where the last
// chunk is still waiting, and a send is always made then, so that its completion is reported.
class InputPump {
  public:
    static constexpr std::size_t kMostWaiting = 1024 * 1024;

    // Why fd cannot be read at all, as an errno, told before any connection is made for it: a
    // folder (EISDIR), a descriptor open for writing only or not open (EBADF). 0 when it may be.
    static int CannotBeRead(int fd);

    // What is made of each chunk read before it is handed over (-I's lines); bLast with the last.
    using Shape = std::function<std::string(std::string chunk, bool bLast)>;

    // Whether a service that closes its sending side still gets the rest of the input (-i, which
    // is the whole of a request), or ends the sending there (-I, a conversation it has left).
    enum class OnClose { kSendTheRest, kStop };

    // ending is told the whole number of bytes handed over, the end included, just before the
    // last of them is. shape, when given, makes what is sent of what is read.
    InputPump(EventLoop& loop, Connection& connection, int fd, std::string sEnd,
              std::function<void(std::size_t iTotal)> ending, Shape shape = {},
              OnClose onClose = OnClose::kSendTheRest);
    ~InputPump();
    InputPump(const InputPump&) = delete;
    InputPump& operator=(const InputPump&) = delete;

    // Reads what there is room for and can be read without waiting, and watches the descriptor
    // while there is room: first once the connection is made, then after every turn of the loop.
    void Pump();
    // The end of the input has been read and handed over.
    bool Ended() const { return bEnded_; }
    // Every byte to come can be read now, with no one to wait for: the input has ended, or it
    // is a regular file.
    bool AllAtHand() const { return bEnded_ || bRegularFile_; }
    // How many bytes are sent in all, the end included, once that is known: at the end, or from
    // the start for a regular file.
    std::optional<std::size_t> Total() const;
    // The errno of a read that failed; 0 while none has.
    int Error() const { return iError_; }
    std::size_t BytesRead() const { return iRead_; }

  private:
    bool Room() const { return connection_.BytesWaiting() < kMostWaiting; }
    void ReadChunk();
    void HandOver(std::string chunk, bool bLast);
    void Watch(bool bWanted);

    EventLoop& loop_;
    Connection& connection_;
    const int fd_;
    const bool bRegularFile_;
    const std::size_t iFileSize_;  // what a regular file holds from where its reading starts
    const std::string sEnd_;
    std::function<void(std::size_t)> ending_;
    Shape shape_;
    std::size_t iRead_ = 0;
    std::size_t iHandedOver_ = 0;
    bool bEnded_ = false;
    int iError_ = 0;
    bool bWatching_ = false;
};
