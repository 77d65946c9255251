#pragma once

#include <string>

// --save-chain: the certificates a TLS service sent, written as PEM to the file named, created
// or replaced; false, with why in sWhy, when it cannot be written.
bool SaveChain(const std::string& sPath, const std::string& sPem, std::string& sWhy);
