#pragma once

#include <string>

#include "net/starttls_steps.h"

namespace words {

// Why a STARTTLS opening was refused, in one sentence: what the service did, and why it was not
// the go-ahead.
std::string StartTlsRefused(const StartTlsRefusal& refusal);

}  // namespace words
