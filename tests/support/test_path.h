#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

// Where this process keeps its files (a test's, a benchmark's): processes run side by side, and a
// file that two of them write under one name is cut short under the other's feet. In TMPDIR, or
// /tmp.
inline std::string TestPath(const std::string& sName) {
    static const struct Folder {
        std::string sPath = [] {
            const char* const sTemporary = std::getenv("TMPDIR");
            return std::string(sTemporary != nullptr && *sTemporary != '\0' ? sTemporary : "/tmp") +
                   "/kelvaro-test-XXXXXX";
        }();
        Folder() {
            if (mkdtemp(sPath.data()) == nullptr) throw std::runtime_error("cannot make " + sPath);
        }
        ~Folder() { std::filesystem::remove_all(sPath); }
    } folder;
    return folder.sPath + "/" + sName;
}
