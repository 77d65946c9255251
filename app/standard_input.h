#pragma once

#include <optional>
#include <string>

// Every byte of a descriptor, read to its end, exactly as read. Held once: it is read in chunks
// that are joined into one buffer of the right size at the end, with room for two more bytes (a
// CR LF to come). Nothing, with errno set, when a read fails.
std::optional<std::string> ReadToTheEnd(int fd);
