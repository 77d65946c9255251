#pragma once

#include "words/say.h"

// Where the program's catalogue of translations lies (where it was built or installed, found as
// its modules are), and what the locale asks of kelvaro's own sentences.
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

}  // namespace words
