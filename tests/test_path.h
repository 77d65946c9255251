#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

// Where this test process keeps its files: test processes run side by side, and a file that two of
// them write under one name is cut short under the other's feet.
inline std::string TestPath(const std::string& sName) {
    static const struct Folder {
        std::string sPath = testing::TempDir() + "kelvaro-test-XXXXXX";
        Folder() {
            if (mkdtemp(sPath.data()) == nullptr) throw std::runtime_error("cannot make " + sPath);
        }
        ~Folder() { std::filesystem::remove_all(sPath); }
    } folder;
    return folder.sPath + "/" + sName;
}
