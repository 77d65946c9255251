#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Kelvaro's own sentences in the person's language. Each is written whole in English in the code,
// with %1, %2, … where its parts go, so that a translator may put them in any order; the
// catalogue that translates them lies where the program was built or installed, found as its
// modules are.
namespace words {

// How the marks of kelvaro's own sentences (… and the like) are written.
enum class Marks {
    // As the locale's character set can show them: "..." where it is not UTF-8, for a terminal
    // that would otherwise show mojibake. Batch mode's.
    AsTheLocaleShows,
    // Always in Unicode: the window draws them whatever the locale.
    Unicode,
};

// Takes the language and character set from the environment (LC_ALL, LC_MESSAGES, LANGUAGE,
// LC_CTYPE, LANG), once, before anything is said. Without it, every sentence is said in English in
// Unicode. Numbers keep the C locale's form, as everything else reads them.
void FollowTheLocale(Marks marks);

// sEnglish in the person's language, its marks fitted, its %1 … %9 filled with arguments, which
// are put in as they are (outside text is escaped before it gets here).
std::string Say(const char* sEnglish, std::initializer_list<std::string_view> arguments = {});

// Marks alone (a quote cut short ends in …), fitted as Say fits them, for no one to translate.
std::string FittedMarks(std::string sMarks);

}  // namespace words
