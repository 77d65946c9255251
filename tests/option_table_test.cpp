#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/option_table.h"
#include "tests/support/run_program.h"
#include "tests/support/test_path.h"

// The completion and the manual page are written by hand; these tests hold them to the option
// table, which the parser and --help are made from, so that a new or changed option cannot be
// forgotten in either.

namespace {

std::string SourceFile(const std::string& sPath) {
    std::ifstream file(std::string(KELVARO_SOURCE_DIR) + "/" + sPath);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> OfferedOptions() {
    std::vector<std::string> words;
    for (const OptionRow& row : OptionTable())
        if (row.kind != OptionRow::kAlone) words.emplace_back(row.sWord);
    return words;
}

// Completes the command line given, in a folder that holds "comp dir/" and "comp.pem", with
// "peer.test" the only host name known: what the completion offers, one a line, and "filenames"
// when it asked bash to treat them as file names.
std::string Completed(const std::vector<std::string>& words) {
    const std::string sFolder = TestPath("completion");
    std::filesystem::create_directories(sFolder + "/comp dir");
    std::ofstream(sFolder + "/comp.pem") << "x";
    std::ofstream(sFolder + "/hosts") << "127.0.0.1 peer.test\n";
    std::string sWords;
    for (const std::string& sWord : words)
        sWords += " '" + sWord + "'";
    const std::string sScript = "cd '" + sFolder + "' && source '" + KELVARO_SOURCE_DIR +
                                "/data/kelvaro.bash-completion' && "
                                "compopt() { [ \"$*\" = '-o filenames' ] && echo filenames; } && "
                                "COMP_WORDS=(" +
                                sWords +
                                ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _kelvaro && " +
                                "printf '%s\\n' \"${COMPREPLY[@]}\" | sort";
    const ProgramRun run = RunProgram("/bin/bash", {"--norc", "-c", sScript},
                                      {"PATH=/usr/bin:/bin", "HOSTFILE=" + sFolder + "/hosts"});
    EXPECT_EQ(run.err, "");
    return run.out;
}

std::string ExpectedCompletion(const OptionRow& row) {
    switch (row.completion) {
        case OptionRow::kWords: {
            std::istringstream words{std::string(row.sCompletionWords)};
            std::set<std::string> sorted{std::istream_iterator<std::string>(words), {}};
            std::string sLines;
            for (const std::string& sWord : sorted)
                sLines += sWord + "\n";
            return sLines;
        }
        case OptionRow::kHostNames:
            return "peer.test\n";
        case OptionRow::kFileNames:
            return "filenames\ncomp dir\ncomp.pem\n";
        case OptionRow::kNothing:
            return "\n";
    }
    return "";
}

}  // namespace

TEST(OptionTable, TheCompletionOffersEveryOptionAndWhatItsValueTakes) {
    EXPECT_EQ(Completed({"kelvaro", ""}), [] {
        std::vector<std::string> words = OfferedOptions();
        std::ranges::sort(words);
        std::string sLines;
        for (const std::string& sWord : words)
            sLines += sWord + "\n";
        return sLines;
    }());
    for (const OptionRow& row : OptionTable()) {
        if (row.kind == OptionRow::kFlag || row.kind == OptionRow::kAlone) continue;
        const std::string sPrefix = row.completion == OptionRow::kFileNames   ? "comp"
                                    : row.completion == OptionRow::kHostNames ? "peer"
                                                                              : "";
        for (const std::string_view sWord : {row.sWord, row.sAlias}) {
            if (sWord.empty()) continue;
            EXPECT_EQ(Completed({"kelvaro", "-t", std::string(sWord), sPrefix}),
                      ExpectedCompletion(row))
                << sWord;
        }
    }
}

// Every option the completion has a case for is one of the table's, so that none it knows is
// stale.
TEST(OptionTable, TheCompletionKnowsNoOptionThatIsNotOne) {
    const std::string sCompletion = SourceFile("data/kelvaro.bash-completion");
    const std::regex pattern(R"(\n *(-[-A-Za-z0-9| ]*)\)\n)");
    const std::regex option(R"(-[-A-Za-z0-9]+)");
    int iPatterns = 0;
    for (auto match = std::sregex_iterator(sCompletion.begin(), sCompletion.end(), pattern);
         match != std::sregex_iterator(); ++match, ++iPatterns) {
        const std::string sPattern = (*match)[1];
        for (auto word = std::sregex_iterator(sPattern.begin(), sPattern.end(), option);
             word != std::sregex_iterator(); ++word) {
            EXPECT_NE(FindOption(word->str()), nullptr) << word->str();
        }
    }
    EXPECT_GT(iPatterns, 0);
}

// The manual page's list of options has an entry for every option, with a value where it takes
// one, and none for an option that is not one.
TEST(OptionTable, TheManualPageListsEveryOptionAsTheTableHasIt) {
    const std::string sPage = SourceFile("data/kelvaro.1");
    const std::size_t iStart = sPage.find("\n.SH OPTIONS\n");
    const std::size_t iEnd = sPage.find("\n.SH ", iStart + 1);
    ASSERT_NE(iStart, std::string::npos);
    const std::string sOptions = sPage.substr(iStart, iEnd - iStart);
    // ".BI \-h " address"" or ".BR "\-c n" ", " "\-c N"": an option, then its value if any.
    const std::regex entry(R"(\n\.TP\n\.B[IR]? ([^\n]*))");
    const std::regex named(R"re(\\-(\\-)?([A-Za-z](?:[A-Za-z0-9]|\\-)*)"? *"? *([A-Za-z|]*))re");
    std::set<std::string> described;
    for (auto match = std::sregex_iterator(sOptions.begin(), sOptions.end(), entry);
         match != std::sregex_iterator(); ++match) {
        const std::string sLine = (*match)[1];
        for (auto word = std::sregex_iterator(sLine.begin(), sLine.end(), named);
             word != std::sregex_iterator(); ++word) {
            const std::string sOption =
                ((*word)[1].matched ? "--" : "-") +
                std::regex_replace((*word)[2].str(), std::regex(R"(\\-)"), "-");
            const OptionRow* row = FindOption(sOption);
            ASSERT_NE(row, nullptr) << sOption << " in: " << sLine;
            EXPECT_EQ((*word)[3].length() > 0, !row->sValue.empty()) << sLine;
            described.insert(std::string(row->sWord));
        }
    }
    for (const OptionRow& row : OptionTable()) {
        if (row.kind == OptionRow::kAlone) {
            EXPECT_NE(sPage.find(".B \\-\\-" + std::string(row.sWord.substr(2))), std::string::npos)
                << row.sWord;
        } else {
            EXPECT_TRUE(described.contains(std::string(row.sWord))) << row.sWord;
        }
    }
}

// The README's table of options has a row for every option and none for an option that is not
// one, each with a value exactly where the option takes one.
TEST(OptionTable, TheReadmeListsEveryOption) {
    const std::string sReadme = SourceFile("README.md");
    // The first cell of each row of the table, and each option written in it.
    const std::regex row(R"(\n\| (`--?[A-Za-z][^|\n]*) \|)");
    const std::regex named(R"(`(--?[A-Za-z][A-Za-z0-9-]*)( [^`]+)?`)");
    std::set<std::string> listed;
    for (auto match = std::sregex_iterator(sReadme.begin(), sReadme.end(), row);
         match != std::sregex_iterator(); ++match) {
        const std::string sCell = (*match)[1];
        for (auto word = std::sregex_iterator(sCell.begin(), sCell.end(), named);
             word != std::sregex_iterator(); ++word) {
            const OptionRow* option = FindOption((*word)[1].str());
            ASSERT_NE(option, nullptr) << sCell;
            EXPECT_EQ((*word)[2].matched, !option->sValue.empty()) << sCell;
            listed.insert(std::string(option->sWord));
        }
    }
    for (const OptionRow& option : OptionTable()) {
        if (option.kind != OptionRow::kAlone) {
            EXPECT_TRUE(listed.contains(std::string(option.sWord))) << option.sWord;
        }
    }
}
