#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The program's own modules (the window's, TLS), each loaded only when it is needed, and only from
// where the running executable really is: beside it in the build tree, in the program's folder
// under the library folder once installed.

// Where a module may be, given the executable's place. Only absolute paths are ever returned;
// for an executable whose place is unknown (empty or relative) there is none, since a relative
// path or a bare name would let dlopen take a module from the working directory or the library
// search path.
std::vector<std::filesystem::path> ModuleCandidates(const std::filesystem::path& executable,
                                                    std::string_view sModuleName);

// Opens the module named and returns its handle; null, with why in error, when it cannot.
void* OpenProgramModule(std::string_view sModuleName, std::string& error);
