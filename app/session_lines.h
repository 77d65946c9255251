#pragma once

#include <functional>
#include <string>
#include <string_view>

// What -I sends of what is typed: a line at a time, once its end is read, the LF going out as
// CR LF (a CR before it dropped, so that a pasted CR LF goes out once), or as it came with -c n;
// with -e each line read through its escapes first. The start of a line waits for its end; at
// the end of input what is left goes out as -i's last bytes do, CR LF after it unless -c n. A
// line whose escape is refused is not sent, and refused says why.
class SessionLines {
  public:
    SessionLines(bool bAppendCrLf, bool bEscapes, std::function<void(const std::string&)> refused);

    // The bytes to send of chunk, as it has come from the input; bLast with the input's end.
    std::string Shape(std::string chunk, bool bLast);

  private:
    std::string Line(std::string_view sTyped, std::string_view sEnd);

    const bool bAppendCrLf_;
    const bool bEscapes_;
    std::function<void(const std::string&)> refused_;
    std::string held_;  // the start of a line whose end has not come
};
