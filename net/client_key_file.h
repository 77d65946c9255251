#pragma once

#include <string>

// Whether the file that holds a client's private key can be read by users other than its owner,
// as OpenSSH refuses of the keys it uses: a test tool says so, in one line, and uses it.
bool KeyReadableByOthers(const std::string& sPath);
