/*
 * Makes a sentence in three steps: the template is translated if Translating says so, its marks
 * are fitted, and Filled puts the arguments in last. That order leaves typographic marks inside an
 * argument untouched. UseAsciiMarks sets a flag that later calls share, so it belongs before the
 * first sentence.
 */
#include "words/say.h"

#include <libintl.h>

#include <cstdlib>
#include <utility>

#include "words/locale_environment.h"

namespace words {
namespace {

bool bAsciiMarks = false;

// The marks of kelvaro's own sentences, in ASCII.
std::string InAscii(std::string sText) {
    static constexpr std::pair<std::string_view, std::string_view> kMarks[] = {
        {"\u2026", "..."}, {"\u201C", "\""}, {"\u201D", "\""}, {"\u2018", "'"}, {"\u2019", "'"}};
    for (const auto& [sMark, sAscii] : kMarks) {
        // The search resumes after the replacement, so replaced text is not scanned again.
        for (std::size_t at = sText.find(sMark); at != std::string::npos;
             at = sText.find(sMark, at + sAscii.size())) {
            sText.replace(at, sMark.size(), sAscii);
        }
    }
    return sText;
}

// sTemplate with each %1 … %9 that has an argument replaced by it, in one pass, so that an
// argument that holds "%2" stays as it is.
std::string Filled(const std::string& sTemplate,
                   std::initializer_list<std::string_view> arguments) {
    std::string sSaid;
    sSaid.reserve(sTemplate.size());
    for (std::size_t i = 0; i < sTemplate.size(); ++i) {
        const char c = sTemplate[i];
        // Only % with a digit from 1 to 9 is a place. "%0", a lone % and a place with no argument
        // are copied as they stand.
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

}  // namespace

bool Translating() {
    // Worked out on the first call and kept, so a later change to the environment has no effect.
    static const bool bTranslating = [] {
        const char* const sLanguage = std::getenv("LANGUAGE");
        return AsksForTranslation(LocaleFor("LC_MESSAGES"), sLanguage != nullptr ? sLanguage : "");
    }();
    return bTranslating;
}

void UseAsciiMarks(bool bAscii) {
    bAsciiMarks = bAscii;
}

std::string FittedMarks(std::string sMarks) {
    return bAsciiMarks ? InAscii(std::move(sMarks)) : sMarks;
}

std::string Say(const char* sEnglish, std::initializer_list<std::string_view> arguments) {
    return Filled(FittedMarks(Translating() ? dgettext(kTextDomain, sEnglish) : sEnglish),
                  arguments);
}

std::string Say(std::string_view sEnglish, std::initializer_list<std::string_view> arguments) {
    // A view need not end in a null, which the lookup needs, hence the copy; it lives until the
    // call returns.
    return Say(std::string(sEnglish).c_str(), arguments);
}

std::string SayCount(const char* sOne, const char* sMany, std::size_t iCount) {
    const char* const sEnglish = iCount == 1 ? sOne : sMany;
    // The catalogue may have more than two forms, so it gets the count itself and not the English
    // choice.
    const char* const sTemplate =
        Translating() ? dngettext(kTextDomain, sOne, sMany, static_cast<unsigned long>(iCount))
                      : sEnglish;
    return Filled(FittedMarks(sTemplate), {std::to_string(iCount)});
}

}  // namespace words
