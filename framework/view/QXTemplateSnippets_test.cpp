// Every script snippet shipped in resources/templates runs in its page as
// one line. These tests fill each with dummy values and check that line with
// node: it must parse, and no comment may run to its end (a "//" comment in
// a snippet silently swallows everything after it).
//
// Snippets are the *.js files of the folders named "js" below the templates
// folder (resources/templates/README.md); a page's own scripts live
// elsewhere and never run as one line.

#include "framework/core/LQXPath.h"
#include "framework/core/QXUtf.h"
#include "framework/view/QXTextTemplate.h"
#include "framework/view/testing/NodeScript.h"
#include "framework/view/testing/ShippedTemplates.h"
#include "framework/core/testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ShippedSnippets() {
    std::vector<fs::path> snippets;
    for (const auto& entry : fs::recursive_directory_iterator(ShippedTemplatesFolder())) {
        if (entry.is_regular_file() && entry.path().extension() == ".js" &&
            entry.path().parent_path().filename() == "js")
            snippets.push_back(entry.path());
    }
    std::sort(snippets.begin(), snippets.end());
    return snippets;
}

// The placeholders of a text: names between "<%" and "%>".
std::set<std::wstring> Placeholders(const std::wstring& text) {
    std::set<std::wstring> found;
    for (size_t open = text.find(L"<%"); open != std::wstring::npos; open = text.find(L"<%", open + 2)) {
        const size_t close = text.find(L"%>", open + 2);
        if (close == std::wstring::npos)
            break;
        const std::wstring name = text.substr(open + 2, close - open - 2);
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](wchar_t c) {
            return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
                   c == L'_';
        });
        if (plain)
            found.insert(text.substr(open, close - open + 2));
    }
    return found;
}

// Loads a snippet as a page does, fills every placeholder with a dummy
// value that fits a number, a string literal's inside and a list item, and
// checks the single line.
std::string CheckSnippet(const qxtesting::TemporaryFolder& work, const fs::path& file) {
    QXTextTemplate snippet;
    if (!snippet.LoadFile(LQXPath(ToWide(file.string()))))
        return "cannot be loaded as a template";
    std::wstring text = snippet.GetSingleLineText();
    for (const auto& placeholder : Placeholders(text))
        snippet.Replace(placeholder, L"0");
    return viewtest::CheckSingleLineScript(work, snippet.GetSingleLineText());
}

constexpr const char* kNoNode = "node is not installed (scripts/deps installs nodejs): snippets not checked";

TEST(QXTemplateSnippets, EverySnippetWeShipParsesAsOneLine) {
    if (viewtest::FindNode().empty())
        GTEST_SKIP() << kNoNode;
    qxtesting::TemporaryFolder work("qxsnippet");
    const auto snippets = ShippedSnippets();
    const fs::path locale = ShippedTemplatesFolder() / "Vantile/views/common/js/locale.js";
    ASSERT_NE(std::find(snippets.begin(), snippets.end(), locale), snippets.end())
        << "the shared locale snippet is not found at " << locale;
    for (const auto& file : snippets)
        EXPECT_EQ(CheckSnippet(work, file), "") << file;
}

TEST(QXTemplateSnippets, TheCheckCatchesWhatRunningAsOneLineBreaks) {
    if (viewtest::FindNode().empty())
        GTEST_SKIP() << kNoNode;
    qxtesting::TemporaryFolder work("qxsnippet");
    struct Case {
        const char* name;
        std::string text;
        const char* problem; // the start of the expected complaint, "" for none
    };
    const std::vector<Case> cases = {
        {"block comments", "/* a\n   b */\nrun(<%Value%>);\r\nrun('<%Value%>');\n", ""},
        {"statements ended by line ends", "var a = 1\nvar b = 2\n", "does not parse"},
        {"line comment", "run(1); // the rest vanishes\nrun(<%Value%>);\n", "ends inside a comment"},
        {"line comment at the end", "run(1);\n// trailing note\n", "ends inside a comment"},
        {"HTML-like comment", "run(1);\n<!-- old style\nrun(2);\n", "ends inside a comment"},
        {"unbalanced", "run((<%Value%>);\n", "does not parse"},
        {"UTF-16 with a mark",
         std::string("\xFF\xFE"
                     "r\0(\0)\0;\0",
                     10),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = work.Path() / "case.js";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        const std::string problem = CheckSnippet(work, file);
        if (*c.problem) {
            EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem) << problem;
        } else {
            EXPECT_EQ(problem, "");
        }
    }
}

} // namespace
