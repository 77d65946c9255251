#include "words/translation.h"

#include <langinfo.h>
#include <libintl.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "net/program_module.h"

namespace words {
namespace {

bool IsPlainC(const char* sLocale) {
    return sLocale == nullptr || std::strcmp(sLocale, "C") == 0 ||
           std::strcmp(sLocale, "POSIX") == 0;
}

// The folder of catalogues beside the executable (the build tree's) or installed with it.
void BindCatalogue() {
    std::error_code ignored;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ignored);
    for (const auto& folder :
         OwnFileCandidates(executable, "locale", KELVARO_INSTALLED_LOCALE_DIR)) {
        if (!std::filesystem::is_directory(folder, ignored)) continue;
        bindtextdomain(kTextDomain, folder.c_str());
        return;
    }
}

}  // namespace

void FollowTheLocale(Marks marks) {
    std::setlocale(LC_CTYPE, "");
    if (marks == Marks::AsTheLocaleShows) {
        UseAsciiMarks(std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0);
    }
    // In the C locale, and for the benchmarks' runs, nothing is looked up or read.
    if (!IsPlainC(std::setlocale(LC_MESSAGES, ""))) BindCatalogue();
}

}  // namespace words
