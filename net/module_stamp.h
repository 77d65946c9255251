#pragma once

// What a module of the program says of itself, read before anything in it is called: the
// interface it was built against, as a digest the build makes of the header that declares it, and
// the size of the table it hands over. A module of another build (one an upgrade left beside a
// program still running, say) is refused rather than called with calls it does not know.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct KelvaroModuleStamp {
    const char* sInterface;
    size_t iSize;
};

#ifdef __cplusplus
}
#endif

// The name under which each module exports its stamp.
#define KELVARO_MODULE_STAMP_NAME "kelvaro_module_stamp"
