#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// Kelvaro's own sentences in the person's language. Each is written whole in English in the code,
// with %1, %2, … where its parts go, so that a translator may put them in any order. Translated
// by the C library's catalogue for the program, which is bound once for the whole process
// (words/translation.h): the TLS module's sentences, made by its own copy of this, are
// translated as the program's are.
namespace words {

// The name of the program's catalogue.
inline constexpr const char* kTextDomain = "kelvaro";

// sEnglish in the person's language, its marks fitted, its %1 … %9 filled with arguments, which
// are put in as they are (outside text is escaped before it gets here).
std::string Say(const char* sEnglish, std::initializer_list<std::string_view> arguments = {});
// The same of a sentence kept in a table as a view (marked there by ToTranslate).
std::string Say(std::string_view sEnglish, std::initializer_list<std::string_view> arguments = {});

// A phrase about iCount things, in the form the language gives that number (sOne in English for
// 1, sMany for every other), its %1 the count.
std::string SayCount(const char* sOne, const char* sMany, std::size_t iCount);

// Marks a sentence in a table as one to translate, for Say to translate where it is used.
constexpr const char* ToTranslate(const char* sEnglish) {
    return sEnglish;
}

// Marks alone (a quote cut short ends in …), fitted as Say fits them, for no one to translate.
std::string FittedMarks(std::string sMarks);

// Whether the environment asks for sentences in another language than English, decided once:
// where it does not, Say looks nothing up.
bool Translating();

// Whether Say and FittedMarks write … and typographic quotes in ASCII; they do not unless told.
void UseAsciiMarks(bool bAscii);

}  // namespace words
