#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What -I sends of what is typed: a line at a time, once its end is read, the LF going out as
// CR LF (a CR before it dropped, so that a pasted CR LF goes out once), or as it came with -c n;
// with -e each line read through its escapes first. The start of a line waits for its end; at
// the end of input what is left goes out as -i's last bytes do, CR LF after it unless -c n. A
// line whose escape is refused is not sent, and refused says why.
//
// A line held without its end grows no longer than kLongestLine: past that, its start goes out as
// it stands (cut where no escape, character or CR LF is cut in two), so that a stream without line
// ends moves as -i's bytes do, in bounded memory.
class SessionLines {
  public:
    static constexpr std::size_t kLongestLine = 64 * 1024;

    SessionLines(bool bAppendCrLf, bool bEscapes, std::function<void(const std::string&)> refused);

    // The bytes to send of chunk, as it has come from the input; bLast with the input's end.
    std::string Shape(std::string chunk, bool bLast);

  private:
    std::string Line(std::string_view sTyped, std::string_view sEnd);
    // The start of a held line too long to wait for its end.
    std::string Piece();
    std::size_t PieceEnd() const;
    // The bytes of typed, read through its escapes with -e; nothing when one is refused.
    std::optional<std::string> Read(std::string_view sTyped);

    const bool bAppendCrLf_;
    const bool bEscapes_;
    std::function<void(const std::string&)> refused_;
    std::string held_;           // the start of a line whose end has not come
    std::size_t iScanned_ = 0;   // the bytes at the front of held_ known to hold no LF
    std::size_t iLineGone_ = 0;  // characters of the line being read already sent as pieces
    bool bLineRefused_ = false;  // an escape of that line was refused: the rest of it is not sent
};
