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

namespace {

// The installed module folder belongs to an executable in an installed binary folder: the one
// configured, or one of the same name under another prefix (a package unpacked elsewhere, an
// install with --prefix). A build folder never is one, so a folder above a build is never looked
// in.
bool IsInstalledBinaryFolder(const std::filesystem::path& folder) {
    const std::filesystem::path configured = KELVARO_INSTALLED_BINDIR;
    if (folder == configured) return true;
    const std::filesystem::path relative = KELVARO_RELATIVE_BINDIR;
    return relative.is_relative() && !relative.empty() && folder.filename() == relative.filename();
}

std::optional<std::string> UnsafeEntry(const std::filesystem::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return path.string() + ": " + std::strerror(errno);
    if (status.st_uid != 0 && status.st_uid != getuid()) {
        return path.string() + ": refused: it is owned by another user";
    }
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return path.string() + ": refused: it is writable by other users";
    }
    return std::nullopt;
}

bool IsWithin(const std::filesystem::path& folder, const std::filesystem::path& top) {
    const auto [end, ignored] = std::mismatch(top.begin(), top.end(), folder.begin(), folder.end());
    return end == top.end();
}

template <typename Header>
bool ReadAt(int fd, Header& header, off_t offset) {
    return pread(fd, &header, sizeof header, offset) == static_cast<ssize_t>(sizeof header);
}

// Whether every part of the file that the ELF headers point at lies within its size.
bool HoldsWhatItsHeadersSay(int fd, off_t size) {
    ElfW(Ehdr) elf{};
    if (!ReadAt(fd, elf, 0) || std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0) return false;
    const auto fits = [size](std::uint64_t offset, std::uint64_t length) {
        return offset <= static_cast<std::uint64_t>(size) &&
               length <= static_cast<std::uint64_t>(size) - offset;
    };
    if (elf.e_phentsize != sizeof(ElfW(Phdr)) ||
        !fits(elf.e_phoff, std::uint64_t{elf.e_phnum} * elf.e_phentsize) ||
        (elf.e_shoff != 0 && !fits(elf.e_shoff, std::uint64_t{elf.e_shnum} * elf.e_shentsize))) {
        return false;
    }
    for (unsigned i = 0; i < elf.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        if (!ReadAt(fd, segment, static_cast<off_t>(elf.e_phoff + i * sizeof segment)) ||
            !fits(segment.p_offset, segment.p_filesz)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::filesystem::path> ModuleCandidates(const std::filesystem::path& executable,
                                                    std::string_view sModuleName) {
    if (!executable.is_absolute() || !executable.has_parent_path()) return {};
    const auto folder = executable.parent_path();
    std::vector<std::filesystem::path> candidates = {folder / sModuleName};
    if (IsInstalledBinaryFolder(folder)) {
        candidates.push_back(
            (folder / KELVARO_INSTALLED_MODULE_DIR / sModuleName).lexically_normal());
    }
    return candidates;
}

std::optional<std::string> UnsafeModulePath(const std::filesystem::path& file,
                                            const std::filesystem::path& top) {
    if (auto why = UnsafeEntry(file)) return why;
    for (auto folder = file.parent_path();; folder = folder.parent_path()) {
        if (auto why = UnsafeEntry(folder)) return why;
        if (IsWithin(top, folder) || folder == folder.parent_path()) return std::nullopt;
    }
}

std::optional<std::string> UnloadableModuleFile(const std::filesystem::path& file) {
    const UniqueFd fd(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!fd.Valid() || fstat(fd.Get(), &status) != 0) {
        return file.string() + ": " + std::strerror(errno);
    }
    if (!S_ISREG(status.st_mode)) return file.string() + ": refused: it is not a regular file";
    if (!HoldsWhatItsHeadersSay(fd.Get(), status.st_size)) {
        return file.string() + ": refused: it is cut short, or no module for this machine";
    }
    return std::nullopt;
}

bool LoadFailedForMemory(std::string_view sWhy) {
    return sWhy.find("Cannot allocate memory") != std::string_view::npos ||
           sWhy.find("cannot create shared object descriptor") != std::string_view::npos;
}

void* OpenProgramModule(std::string_view sModuleName, std::string& error) {
    std::error_code ignored;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ignored);
    const auto candidates = ModuleCandidates(executable, sModuleName);
    if (candidates.empty()) {
        error = "the program's own folder is unknown (/proc/self/exe cannot be read)";
        return nullptr;
    }
    for (const auto& candidate : candidates) {
        // Only a module that is not there is looked for further: a path that cannot be followed
        // (a loop of links, a folder that cannot be searched) is said as it is.
        struct stat status {};
        if (lstat(candidate.c_str(), &status) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;
            error = candidate.string() + ": " + std::strerror(errno);
            return nullptr;
        }
        // Beside the executable, its folder is what matters; in the installed folder, every folder
        // up to the prefix the binary folder is in.
        const auto folder = executable.parent_path();
        const auto top = candidate.parent_path() == folder ? folder : folder.parent_path();
        if (auto why = UnsafeModulePath(candidate, top)) {
            error = *why;
            return nullptr;
        }
        if (auto why = UnloadableModuleFile(candidate)) {
            error = *why;
            return nullptr;
        }
        if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
        const char* reason = dlerror();
        error = reason != nullptr ? reason : candidate.string() + " cannot be loaded";
        return nullptr;
    }
    error =
        std::string(sModuleName) + " was not found next to " + executable.parent_path().string();
    return nullptr;
}
