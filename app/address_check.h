#pragma once

#include <optional>
#include <string>
#include <string_view>

// Batch mode takes only four decimal numbers from 0 to 255 joined by dots, each of one to three
// digits. Returns the address in the form the socket is given, with leading zeros dropped so that
// "127.0.0.001" means 127.0.0.1 and can never be read as octal.
std::optional<std::string> CheckAddress(std::u16string_view sHost);
