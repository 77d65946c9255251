#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's own modules (the window's, TLS), each loaded only when it is needed, and only from
// where the running executable really is: beside it, as in the build tree, or, for an executable
// in an installed program's binary folder, in the program's folder under the library folder.

// Where a module may be, given the executable's place, in the order to try: beside it first, so
// that a build never takes a module from a folder above it. Only absolute paths are ever
// returned; for an executable whose place is unknown (empty or relative) there is none, since a
// relative path or a bare name would let dlopen take a module from the working directory or the
// library search path.
std::vector<std::filesystem::path> ModuleCandidates(const std::filesystem::path& executable,
                                                    std::string_view sModuleName);

// Why a module file may not be loaded, or nothing when it may: it, and each folder from its own
// up to top, must be owned by root or this user and writable by nobody else, as OpenSSH asks of
// the files it trusts, so that no other user can have put it there.
std::optional<std::string> UnsafeModulePath(const std::filesystem::path& file,
                                            const std::filesystem::path& top);

// Why a module file's bytes cannot be loaded, or nothing when they can: it must be a regular
// file (a FIFO would hold the program) and hold all that its ELF headers say it does (a file cut
// short would end the program with SIGBUS once mapped).
std::optional<std::string> UnloadableModuleFile(const std::filesystem::path& file);

// Whether the reason a module could not be loaded is memory that ran out, as the dynamic loader
// words it.
bool LoadFailedForMemory(std::string_view sWhy);

// Opens the module named and returns its handle; null, with why in error, when it cannot.
void* OpenProgramModule(std::string_view sModuleName, std::string& error);
