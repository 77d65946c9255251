#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The plain opening of a protocol that turns its connection into a TLS one once the service says
// go ahead (SMTP's STARTTLS and its kin), as rows of a table: each step sends a command (a
// greeting's step sends nothing) and reads the service's answer, and the dialogue goes on only
// when the answer begins as the row says. One small engine, StartTlsDialogue, walks any row.
struct StartTlsStep {
    // The command, its line end included; %n stands for the client's name.
    std::string_view sSend;
    enum Answer {
        kLine,        // one line
        kCodedLines,  // lines as SMTP's and FTP's: "250-" goes on, "250 " is the last
        kLinesUntil,  // lines up to one that begins with sGoOn (or with NO or BYE: refused)
        kByte,        // one byte
    } answer;
    std::string_view sGoOn;  // how an answer that says go on begins
    // For kLinesUntil, how a last line that refuses begins: prefixes parted by '|'.
    std::string_view sStop = {};
    // How the command is named when it is refused, where it is not text ("the SSLRequest").
    std::string_view sCalled = {};
};

struct StartTlsProtocol {
    std::string_view sName;
    std::span<const StartTlsStep> steps;
};

// The protocol of that name ("smtp"); null for a name the table does not hold.
const StartTlsProtocol* FindStartTlsProtocol(std::string_view sName);
// "smtp, lmtp, imap, pop3, ftp, nntp, sieve or postgres".
std::string StartTlsProtocolNames();

// One dialogue, fed what the service sends as it comes. No byte that comes after the go-ahead is
// taken: until TLS has begun anyone on the path may have put it there, and a client that read it
// as part of what came over TLS would be fooled (the STARTTLS command injection class of faults).
class StartTlsDialogue {
  public:
    static constexpr std::size_t kLongestLine = 4096;

    struct Turn {
        enum What { kWait, kSend, kGoAhead, kRefused } what = kWait;
        std::string sBytes;              // to send, for kSend
        std::string sCalled;             // and the command as words say it ("EHLO localhost")
        std::string sWhy;                // for kRefused: what the service said, and why not
        std::vector<std::string> heard;  // the lines read in this turn, as they came, for -v
    };

    StartTlsDialogue(const StartTlsProtocol& protocol, std::string sClientName);

    // The first turn: the first command to send, or a wait for the greeting.
    Turn Begin();
    // What came; every turn after the go-ahead refuses whatever comes.
    Turn Received(std::string_view bytes);

  private:
    const StartTlsStep& Step() const { return protocol_.steps[iStep_]; }
    std::string Command() const;
    std::string Called() const;
    // Takes a whole answer from what has come: false while it is not yet whole.
    bool TakeAnswer(Turn& turn, std::string& sLast);
    bool TakeLine(std::string& sLine);
    Turn Refused(Turn turn, const std::string& sWhy) const;
    Turn NextStep(Turn turn);

    const StartTlsProtocol& protocol_;
    const std::string sClientName_;
    std::size_t iStep_ = 0;
    std::string pending_;
    bool bGoneAhead_ = false;
};
