#include "words/translation.h"

#include <langinfo.h>
#include <libintl.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "net/program_module.h"

namespace words {
namespace {

constexpr const char* kDomain = "kelvaro";

bool bCatalogueBound = false;
bool bAsciiMarks = false;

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
        bCatalogueBound = bindtextdomain(kDomain, folder.c_str()) != nullptr;
        return;
    }
}

// The marks of kelvaro's own sentences, in ASCII.
std::string InAscii(std::string sText) {
    static constexpr std::pair<std::string_view, std::string_view> kMarks[] = {
        {"\u2026", "..."}, {"\u201C", "\""}, {"\u201D", "\""}, {"\u2018", "'"}, {"\u2019", "'"}};
    for (const auto& [sMark, sAscii] : kMarks) {
        for (std::size_t at = sText.find(sMark); at != std::string::npos;
             at = sText.find(sMark, at + sAscii.size())) {
            sText.replace(at, sMark.size(), sAscii);
        }
    }
    return sText;
}

}  // namespace

void FollowTheLocale(Marks marks) {
    std::setlocale(LC_CTYPE, "");
    if (marks == Marks::AsTheLocaleShows) {
        bAsciiMarks = std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0;
    }
    // In the C locale, and for the benchmarks' runs, nothing is looked up or read.
    if (!IsPlainC(std::setlocale(LC_MESSAGES, ""))) BindCatalogue();
}

std::string FittedMarks(std::string sMarks) {
    return bAsciiMarks ? InAscii(std::move(sMarks)) : sMarks;
}

std::string Say(const char* sEnglish, std::initializer_list<std::string_view> arguments) {
    std::string sTemplate = bCatalogueBound ? dgettext(kDomain, sEnglish) : sEnglish;
    sTemplate = FittedMarks(std::move(sTemplate));
    std::string sSaid;
    sSaid.reserve(sTemplate.size());
    for (std::size_t i = 0; i < sTemplate.size(); ++i) {
        const char c = sTemplate[i];
        const bool bPlace = c == '%' && i + 1 < sTemplate.size() && sTemplate[i + 1] >= '1' &&
                            sTemplate[i + 1] <= '9';
        const std::size_t iArgument = bPlace ? static_cast<std::size_t>(sTemplate[i + 1] - '1') : 0;
        if (bPlace && iArgument < arguments.size()) {
            sSaid += arguments.begin()[iArgument];
            ++i;
        } else {
            sSaid += c;
        }
    }
    return sSaid;
}

}  // namespace words
