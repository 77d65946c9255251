#pragma once

#include <filesystem>
#include <vector>

// Where the window's module may be, given where the running executable really is: beside it in
// the build tree, in the library folder once installed. Only absolute paths are ever returned;
// for an executable whose place is unknown (empty or relative) there is none, since a relative
// path or a bare name would let dlopen take a module from the working directory or the library
// search path.
std::vector<std::filesystem::path> WindowModuleCandidates(const std::filesystem::path& executable);
