#pragma once

#include <optional>
#include <string>

// Every byte of a descriptor, read to its end, exactly as read, with room for two more bytes (a
// CR LF to come). Held about once: a regular file is read straight into a buffer of its size; a
// pipe is read in chunks, joined at the end. A descriptor that is not ready (a non-blocking one)
// is waited for. Nothing, with errno set, when a read fails.
std::optional<std::string> ReadToTheEnd(int fd);
