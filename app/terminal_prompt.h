#pragma once

#include <optional>
#include <string>

#include "net/secret_text.h"

// Asks at the process's terminal (not standard input, which may be the text to send) and reads
// one line with the echo off, the terminal set back however the prompt ends, a signal included.
// Nothing when there is no terminal, or the line ends before Enter.
std::optional<SecretText> AskAtTerminal(const std::string& sPrompt);
