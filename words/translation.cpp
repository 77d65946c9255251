#include "words/translation.h"

#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <system_error>

#include "net/program_module.h"
#include "words/locale_environment.h"

namespace words {
namespace {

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
    UseAsciiMarks(marks == Marks::AsTheLocaleShows && !NamesUtf8(LocaleFor("LC_CTYPE")));
    if (!Translating()) return;
    // The catalogue's sentences are turned into the character set of LC_CTYPE as they are read.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    BindCatalogue();
}

}  // namespace words
