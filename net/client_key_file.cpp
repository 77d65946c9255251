/*
 * Judges a key file by its mode bits.
 */
#include "net/client_key_file.h"

#include <sys/stat.h>

bool KeyReadableByOthers(const std::string& sPath) {
    struct stat status {};
    // A failed stat also gives false; mode 0640 gives true.
    return stat(sPath.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}
