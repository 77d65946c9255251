#pragma once

#include <string_view>

// What the environment's locale variables ask of kelvaro's own sentences, read from the variables
// themselves, as the C library would read them, without loading any locale: a run in English (or
// in the C locale) then reads and opens nothing for its words.
namespace words {

// The locale a category takes: LC_ALL, else the category's own variable (LC_MESSAGES,
// LC_CTYPE), else LANG; empty for none, which is the C locale.
std::string_view LocaleFor(const char* sCategoryVariable);

// Whether messages in sMessages (LANGUAGE being sLanguage) would be anything but the English the
// sentences are written in: not in the C locale (where LANGUAGE counts for nothing), nor in
// English or C.UTF-8 unless LANGUAGE asks for other languages.
bool AsksForTranslation(std::string_view sMessages, std::string_view sLanguage);

// Whether a locale's name says its character set is UTF-8 ("de_DE.UTF-8", "C.utf8"); the C
// locale and a name with no character set ("de_DE", ISO 8859-1) are not.
bool NamesUtf8(std::string_view sLocale);

}  // namespace words
