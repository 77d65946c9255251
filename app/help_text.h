#pragma once

// What "kelvaro --help" prints after the usage line: every option of batch mode and every exit
// status.
extern const char* const kHelpText;
// What "kelvaro --version" prints.
extern const char* const kVersionText;
