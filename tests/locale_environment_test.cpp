// What the locale's variables ask of kelvaro's sentences, read as the C library reads them.
#include "words/locale_environment.h"

#include <gtest/gtest.h>

namespace {

// Plain "C" and "POSIX" switch translation off even with LANGUAGE set, yet "C.UTF-8" does not:
// with "de" it expects true, and with no LANGUAGE false. English in any form here, such as
// "en_GB@euro", counts as needing no translation.
TEST(LocaleEnvironment, TranslatesOnlyWhereAnotherLanguageIsAsked) {
    const struct {
        const char* sMessages;
        // Takes precedence over an English locale: "en_US.UTF-8" with "de" expects true. Empty
        // leaves the decision to sMessages.
        const char* sLanguage;
        bool bTranslates;
    } cases[] = {
        {"", "", false},           {"C", "de", false},
        {"POSIX", "de", false},    {"C.UTF-8", "", false},
        {"C.utf8", "", false},     {"en_US.UTF-8", "", false},
        {"en", "", false},         {"en_GB@euro", "", false},
        {"C.UTF-8", "de", true},   {"en_US.UTF-8", "de", true},
        {"de_DE.UTF-8", "", true}, {"de", "", true},
        {"eo.UTF-8", "", true},    {"fr_CA", "", true},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(words::AsksForTranslation(test.sMessages, test.sLanguage), test.bTranslates)
            << test.sMessages << " with LANGUAGE=" << test.sLanguage;
    }
}

// Only a written character set counts, in either case and with or without the hyphen: "de_DE"
// alone expects false, while "sr_RS.UTF-8@latin" expects true despite its modifier.
TEST(LocaleEnvironment, KnowsAUtf8CharacterSetByItsName) {
    const struct {
        const char* sLocale;
        bool bUtf8;
    } cases[] = {{"", false},
                 {"C", false},
                 {"POSIX", false},
                 {"de_DE", false},
                 {"de_DE.ISO-8859-1", false},
                 {"ja_JP.eucJP", false},
                 {"C.UTF-8", true},
                 {"C.utf8", true},
                 {"de_DE.UTF-8", true},
                 {"sr_RS.UTF-8@latin", true},
                 {"en_US.utf-8", true}};
    for (const auto& test : cases) {
        EXPECT_EQ(words::NamesUtf8(test.sLocale), test.bUtf8) << test.sLocale;
    }
}

}  // namespace
