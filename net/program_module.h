#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/module_stamp.h"
#include "net/unique_fd.h"

// The program's own modules (the window's, TLS), each loaded only when it is needed, and only from
// where the running executable really is: beside it, as in the build tree, or, for an executable
// in an installed program's binary folder, in the program's folder under the library folder.

// Where a file of the program's own may be, given the executable's place, in the order to try:
// sBeside beside it (as in the build tree), then, for an executable in an installed program's
// binary folder, installed from that folder. Absolute paths only, none for an executable whose
// place is unknown.
std::vector<std::filesystem::path> OwnFileCandidates(const std::filesystem::path& executable,
                                                     std::string_view sBeside,
                                                     const std::filesystem::path& installed);

// Where a module may be, given the executable's place, in the order to try: beside it first, so
// that a build never takes a module from a folder above it. Only absolute paths are ever
// returned; for an executable whose place is unknown (empty or relative) there is none, since a
// relative path or a bare name would let dlopen take a module from the working directory or the
// library search path.
std::vector<std::filesystem::path> ModuleCandidates(const std::filesystem::path& executable,
                                                    std::string_view sModuleName);

// The module file at path, opened without following a link and checked by what was opened, as
// OpenSSH checks what it trusts: every folder of its real path, from the root down, and the file
// must be owned by root or this user and writable by nobody else (a folder with the sticky bit,
// as /tmp, may be writable by all, since nobody can then move what another put there); the file
// must be a regular file (a FIFO would hold the program) and hold all that its ELF headers say
// it does (a file cut short would end the program with SIGBUS once mapped). Then it is the checked
// descriptor that is loaded, never the path again, so that nothing swapped in after the check is.
struct CheckedModule {
    UniqueFd fd;
    std::string sWhy;  // when fd is not valid
};
CheckedModule OpenCheckedModule(const std::filesystem::path& file);

// Whether the reason a module could not be loaded, from sLoaded, is memory that ran out, as the
// dynamic loader words it: it also says that a file it was handed open could not be opened.
bool LoadFailedForMemory(std::string_view sWhy, std::string_view sLoaded = {});

// Opens the module named and returns its handle, once its stamp is the one expected; null, with
// why in error, when it cannot. bNoMemory says whether memory that ran out is why.
void* OpenProgramModule(std::string_view sModuleName, const KelvaroModuleStamp& expected,
                        std::string& error, bool& bNoMemory);
