#pragma once

#include <string>

// What "kelvaro --help" prints after the usage line: every option of batch mode, made from the
// option table, every exit status, and the first few runs a newcomer needs.
std::string HelpText();
// What "kelvaro --version" prints.
extern const char* const kVersionText;
