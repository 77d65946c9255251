/*
 * Finds a module near the running executable, checks the file and loads it through the descriptor
 * that was checked. OpenProgramModule turns the executable's path into candidates and hands the
 * first that exists to LoadChecked, which has it opened and checked, loads it and compares its
 * stamp. A candidate that exists but is refused ends the search. Failures travel back as text,
 * from which a shortage of memory is also told.
 */
#include "net/program_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "net/unique_fd.h"
#include "words/say.h"

namespace {

// The installed module folder belongs to an executable in an installed binary folder: the one
// configured, or one of the same name under another prefix (a package unpacked elsewhere, an
// install with --prefix). A build folder never is one, so a folder above a build is never looked
// in.
bool IsInstalledBinaryFolder(const std::filesystem::path& folder) {
    const std::filesystem::path configured = KELVARO_INSTALLED_BINDIR;
    if (folder == configured) return true;
    const std::filesystem::path relative = KELVARO_RELATIVE_BINDIR;
    // Only the last component is compared: if the relative folder were "bin", /opt/x/bin would
    // match too. An absolute or empty setting matches nothing here.
    return relative.is_relative() && !relative.empty() && folder.filename() == relative.filename();
}

// Why status, of what path names, makes it untrusted: owned by another user, or writable by
// others where that lets them put something in its place.
std::optional<std::string> Untrusted(const std::filesystem::path& path, const struct stat& status) {
    if (status.st_uid != 0 && status.st_uid != getuid()) {
        return words::Say("%1: refused: it is owned by another user", {path.string()});
    }
    // The sticky bit excuses a folder only: one with mode 1777 passes and one with 0775 is
    // refused, as is a file with mode 0664.
    const bool bSticky = S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0;
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !bSticky) {
        return words::Say("%1: refused: it is writable by other users", {path.string()});
    }
    return std::nullopt;
}

// Every folder of a real path, from the root down to the file's own.
std::optional<std::string> UntrustedFolder(const std::filesystem::path& file) {
    // For /usr/lib/m.so this visits /, /usr and /usr/lib; the file itself is judged later, from
    // its open descriptor.
    std::filesystem::path folder;
    for (const auto& part : file.parent_path()) {
        folder /= part;
        struct stat status {};
        // The path was resolved before, so a link met here was put in since; lstat shows it as a
        // link, and the folder test below refuses it.
        if (lstat(folder.c_str(), &status) != 0)
            return folder.string() + ": " + std::strerror(errno);
        if (!S_ISDIR(status.st_mode)) {
            return words::Say("%1: refused: it is not a folder", {folder.string()});
        }
        if (auto why = Untrusted(folder, status)) return why;
    }
    return std::nullopt;
}

template <typename Header>
bool ReadAt(int fd, Header& header, off_t offset) {
    // A short read counts as failure, so a file that ends inside a header is refused.
    return pread(fd, &header, sizeof header, offset) == static_cast<ssize_t>(sizeof header);
}

// Whether every part of the file that the ELF headers point at lies within its size.
bool HoldsWhatItsHeadersSay(int fd, off_t size) {
    ElfW(Ehdr) elf{};
    if (!ReadAt(fd, elf, 0) || std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0) return false;
    // Subtracts rather than adds, since offset + length could wrap around. With size 100, offset
    // 90 and length 20, 20 is more than the 10 bytes left; the first test keeps the subtraction
    // from going below zero.
    const auto fits = [size](std::uint64_t offset, std::uint64_t length) {
        return offset <= static_cast<std::uint64_t>(size) &&
               length <= static_cast<std::uint64_t>(size) - offset;
    };
    // The loop below reads the table as consecutive ElfW(Phdr) entries, so their size must match.
    // A section table offset of 0 means there is no such table.
    if (elf.e_phentsize != sizeof(ElfW(Phdr)) ||
        !fits(elf.e_phoff, std::uint64_t{elf.e_phnum} * elf.e_phentsize) ||
        (elf.e_shoff != 0 && !fits(elf.e_shoff, std::uint64_t{elf.e_shnum} * elf.e_shentsize))) {
        return false;
    }
    for (unsigned i = 0; i < elf.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        // p_filesz is what the file must supply; a segment may be larger in memory, where the rest
        // is filled with zeros.
        if (!ReadAt(fd, segment, static_cast<off_t>(elf.e_phoff + i * sizeof segment)) ||
            !fits(segment.p_offset, segment.p_filesz)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::filesystem::path> OwnFileCandidates(const std::filesystem::path& executable,
                                                     std::string_view sBeside,
                                                     const std::filesystem::path& installed) {
    if (!executable.is_absolute() || !executable.has_parent_path()) return {};
    const auto folder = executable.parent_path();
    std::vector<std::filesystem::path> candidates = {folder / sBeside};
    // The ".." parts are resolved as text, without looking at the disk: /usr/bin with ../lib/x
    // gives /usr/lib/x. An absolute installed path replaces the folder altogether.
    if (IsInstalledBinaryFolder(folder))
        candidates.push_back((folder / installed).lexically_normal());
    return candidates;
}

std::vector<std::filesystem::path> ModuleCandidates(const std::filesystem::path& executable,
                                                    std::string_view sModuleName) {
    return OwnFileCandidates(executable, sModuleName,
                             std::filesystem::path(KELVARO_INSTALLED_MODULE_DIR) / sModuleName);
}

CheckedModule OpenCheckedModule(const std::filesystem::path& file) {
    CheckedModule checked;
    std::error_code error;
    // Links are resolved first, so that the folders checked are those the file really lies in. A
    // file that does not exist fails here.
    const std::filesystem::path real = std::filesystem::canonical(file, error);
    if (error) {
        checked.sWhy = file.string() + ": " + error.message();
        return checked;
    }
    if (auto why = UntrustedFolder(real)) {
        checked.sWhy = *why;
        return checked;
    }
    // O_NOFOLLOW refuses a link put in the file's place since the path was resolved, and
    // O_NONBLOCK keeps the open from waiting on a FIFO before fstat can tell what it is.
    UniqueFd fd(open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!fd.Valid() || fstat(fd.Get(), &status) != 0) {
        checked.sWhy = real.string() + ": " + std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        checked.sWhy = words::Say("%1: refused: it is not a regular file", {real.string()});
    } else if (auto why = Untrusted(real, status)) {
        checked.sWhy = *why;
    } else if (!HoldsWhatItsHeadersSay(fd.Get(), status.st_size)) {
        checked.sWhy = words::Say("%1: refused: it is cut short, or no module for this machine",
                                  {real.string()});
    } else {
        // The one branch that hands over the descriptor: a valid fd means that every check passed.
        checked.fd = std::move(fd);
    }
    return checked;
}

bool LoadFailedForMemory(std::string_view sWhy, std::string_view sLoaded) {
    // The loader says the same of a dependency that is missing, but then the text starts with that
    // library's name. Only when it starts with sLoaded, a file already open, does it count as
    // memory; with sLoaded empty this test is off.
    const bool bOwnFileNotOpened =
        !sLoaded.empty() && sWhy.starts_with(sLoaded) &&
        sWhy.find("cannot open shared object file") != std::string_view::npos;
    return bOwnFileNotOpened || sWhy.find("Cannot allocate memory") != std::string_view::npos ||
           sWhy.find("cannot create shared object descriptor") != std::string_view::npos ||
           sWhy.find("failed to map segment") != std::string_view::npos;
}

namespace {

// What the loader says of /proc/self/fd/N is said of the module's own path.
std::string Named(std::string sWhy, const std::string& sLoaded, const std::string& sPath) {
    // The search goes on after the inserted path, so a path that itself contains sLoaded cannot
    // keep the loop going.
    for (std::size_t at = 0; (at = sWhy.find(sLoaded, at)) != std::string::npos; at += sPath.size())
        sWhy.replace(at, sLoaded.size(), sPath);
    return sWhy;
}

std::optional<std::string> OtherBuild(void* module, const std::filesystem::path& path,
                                      const KelvaroModuleStamp& expected) {
    const auto* stamp =
        static_cast<const KelvaroModuleStamp*>(dlsym(module, KELVARO_MODULE_STAMP_NAME));
    // A module without a stamp, or with a null interface, counts as another build.
    // expected.sInterface must not be null, since strcmp reads it.
    if (stamp != nullptr && stamp->sInterface != nullptr &&
        std::strcmp(stamp->sInterface, expected.sInterface) == 0 &&
        stamp->iSize == expected.iSize) {
        return std::nullopt;
    }
    return words::Say(
        "%1: refused: it was built for another interface than this program's (%2), "
        "as a module an upgrade left behind",
        {path.string(), expected.sInterface});
}

// Loads the checked module through the descriptor that was checked.
void* LoadChecked(const std::filesystem::path& candidate, const KelvaroModuleStamp& expected,
                  std::string& error, bool& bNoMemory) {
    const CheckedModule checked = OpenCheckedModule(candidate);
    if (!checked.fd.Valid()) {
        error = checked.sWhy;
        // A shortage met during the check shows in the system's error text; no loader path is
        // passed, as nothing has been handed to the loader yet.
        bNoMemory = LoadFailedForMemory(error);
        return nullptr;
    }
    // With descriptor 7 this is /proc/self/fd/7, which leads to the checked file whatever its path
    // names by now. The slash keeps dlopen from searching the library folders, and RTLD_NOW makes
    // an unresolved symbol fail here rather than at a later call. checked must live until dlopen
    // returns.
    const std::string sLoaded = "/proc/self/fd/" + std::to_string(checked.fd.Get());
    void* const module = dlopen(sLoaded.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* const reason = dlerror();
        const std::string sWhy =
            reason != nullptr ? reason : words::Say("%1 cannot be loaded", {sLoaded});
        // Judged before Named replaces sLoaded, which the memory test looks for at the start of
        // the text.
        bNoMemory = LoadFailedForMemory(sWhy, sLoaded);
        error = Named(sWhy, sLoaded, candidate.string());
        return nullptr;
    }
    if (auto why = OtherBuild(module, candidate, expected)) {
        dlclose(module);
        error = *why;
        return nullptr;
    }
    return module;
}

}  // namespace

void* OpenProgramModule(std::string_view sModuleName, const KelvaroModuleStamp& expected,
                        std::string& error, bool& bNoMemory) {
    // Cleared first, so that the returns that never reach the loader report no shortage.
    bNoMemory = false;
    // The error can be ignored: a failed read gives an empty path, for which there are no
    // candidates.
    std::error_code ignored;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ignored);
    const auto candidates = ModuleCandidates(executable, sModuleName);
    if (candidates.empty()) {
        error = words::Say("the program's own folder is unknown (/proc/self/exe cannot be read)");
        return nullptr;
    }
    for (const auto& candidate : candidates) {
        // Only a module that is not there is looked for further: a path that cannot be followed
        // (a loop of links, a folder that cannot be searched) is said as it is.
        struct stat status {};
        // lstat finds a link even when its target is gone, so a dangling link is reported by the
        // check instead of being passed over.
        if (lstat(candidate.c_str(), &status) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;
            error = candidate.string() + ": " + std::strerror(errno);
            return nullptr;
        }
        return LoadChecked(candidate, expected, error, bNoMemory);
    }
    // Reached only when each candidate was absent.
    error =
        words::Say("%1 was not found next to %2", {sModuleName, executable.parent_path().string()});
    return nullptr;
}
