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
    const bool bAscii = marks == Marks::AsTheLocaleShows && !NamesUtf8(LocaleFor("LC_CTYPE"));
    UseAsciiMarks(bAscii);
    if (!Translating()) return;
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    BindCatalogue();
    // Every text inside is UTF-8, the window's included, whatever the locale's character set.
    // Where that is not UTF-8, a translation is written in ASCII, its letters beyond it spelled
    // as the locale spells them there ("moeglich"): in the locale's own character set, they
    // would pass for bytes that are not UTF-8, and be escaped as such.
    bind_textdomain_codeset(kTextDomain, bAscii ? "ASCII" : "UTF-8");
}

}  // namespace words
