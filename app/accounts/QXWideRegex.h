#pragma once

#include <string>
#include <vector>

// Perl-style regular expressions on wide text (PCRE2). Each pattern is
// compiled once and kept for the run.

// Searches `text` anywhere for `pattern`; true with the capture groups
// (group 0, the whole match, first; a group that did not take part is
// empty). False for no match or a pattern that does not compile.
bool SearchWideRegex(const std::wstring& pattern, const std::wstring& text,
                     std::vector<std::wstring>& groups);

// The text with every character but letters and digits escaped, to stand
// for itself inside a pattern.
std::wstring EscapeWideRegex(const std::wstring& text);
