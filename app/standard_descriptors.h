#pragma once

#include <optional>

#include "app/command_line.h"
#include "app/exit_status.h"

// Which of standard input, output and error the program was started without.
struct ClosedStandardDescriptors {
    bool bInput = false;
    bool bOutput = false;
    bool bError = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, and says which were. Called
// before anything else opens a descriptor: a socket or a display connection given one of those
// numbers would otherwise receive what the program writes as its output or its errors.
ClosedStandardDescriptors OpenClosedStandardDescriptors();

// A batch run that needs a descriptor it was started without cannot do its work: says so in one
// line and gives the status, before anything is connected.
std::optional<ExitStatus> RefuseWithoutNeededDescriptors(const BatchRequest& request,
                                                         const ClosedStandardDescriptors& closed);
