/*
 * Builds the module's candidate paths from the executable's own folder: KELVARO_INSTALLED_MODULE
 * first, then the one beside it.
 */
#include "app/module_location.h"

std::vector<std::filesystem::path> WindowModuleCandidates(const std::filesystem::path& executable) {
    if (!executable.is_absolute() || !executable.has_parent_path()) return {};
    const auto folder = executable.parent_path();
    return {(folder / KELVARO_INSTALLED_MODULE).lexically_normal(), folder / KELVARO_MODULE_NAME};
}
