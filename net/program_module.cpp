#include "net/program_module.h"

#include <dlfcn.h>

std::vector<std::filesystem::path> ModuleCandidates(const std::filesystem::path& executable,
                                                    std::string_view sModuleName) {
    if (!executable.is_absolute() || !executable.has_parent_path()) return {};
    const auto folder = executable.parent_path();
    return {(folder / KELVARO_INSTALLED_MODULE_DIR / sModuleName).lexically_normal(),
            folder / sModuleName};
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
        if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
        const char* reason = dlerror();
        if (std::filesystem::exists(candidate, ignored) && reason != nullptr) {
            error = reason;
            return nullptr;
        }
    }
    error =
        std::string(sModuleName) + " was not found next to " + executable.parent_path().string();
    return nullptr;
}
