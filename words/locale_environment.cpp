/*
 * Works on locale names as plain text: LocaleFor finds the name in force, and AsksForTranslation
 * and NamesUtf8 judge a name they are given.
 */
#include "words/locale_environment.h"

#include <cstdlib>

namespace words {
namespace {

std::string_view Variable(const char* sName) {
    const char* const sValue = std::getenv(sName);
    return sValue != nullptr ? sValue : "";
}

bool IsTheCLocale(std::string_view sLocale) {
    return sLocale.empty() || sLocale == "C" || sLocale == "POSIX";
}

// English, or C.UTF-8 and its spellings: the language the sentences are written in.
bool IsTheSourceLanguage(std::string_view sLocale) {
    if (sLocale.starts_with("C.")) return true;
    // The size is tested first, so that "en" never reads a third character. That character keeps
    // out longer language codes: "en_GB" passes, "enm" does not.
    return sLocale.starts_with("en") &&
           (sLocale.size() == 2 || sLocale[2] == '_' || sLocale[2] == '.' || sLocale[2] == '@');
}

}  // namespace

std::string_view LocaleFor(const char* sCategoryVariable) {
    for (const char* sName : {"LC_ALL", sCategoryVariable, "LANG"}) {
        // A variable set to nothing counts as unset. The view points into the environment, so it
        // must not outlive a change to it.
        if (const std::string_view sValue = Variable(sName); !sValue.empty()) return sValue;
    }
    return {};
}

bool AsksForTranslation(std::string_view sMessages, std::string_view sLanguage) {
    if (IsTheCLocale(sMessages)) return false;
    return !sLanguage.empty() || !IsTheSourceLanguage(sMessages);
}

bool NamesUtf8(std::string_view sLocale) {
    const std::size_t iDot = sLocale.find('.');
    if (iDot == std::string_view::npos) return false;
    std::string_view sCodeset = sLocale.substr(iDot + 1);
    // Drops a modifier: "UTF-8@euro" leaves "UTF-8".
    sCodeset = sCodeset.substr(0, sCodeset.find('@'));
    return sCodeset == "UTF-8" || sCodeset == "utf8" || sCodeset == "utf-8" || sCodeset == "UTF8";
}

}  // namespace words
