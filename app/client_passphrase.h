#pragma once

#include "app/command_line.h"

// The passphrase of a locked client key, got before connecting so that nobody is kept waiting:
// --pass-file's first line, or else typed at the terminal with its echo off, as ssh asks. Never
// from the command line, which other users see. False, the reason said in one line, when
// --pass-file cannot be read, or a locked key's passphrase cannot be had.
bool GetClientPassphrase(BatchRequest& request);
