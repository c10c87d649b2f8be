#pragma once

#include <string>
#include <string_view>

// Splits an action text, Name or Name(Arguments), into its name and its
// argument text. The arguments run from the leftmost '(' to a ')' that ends
// the text; nothing is trimmed or unescaped, so A(b(c)) gives A and b(c),
// A() gives A and "", and A(b)c (no final ')') is all name. Without
// arguments the whole text is the name and `arguments` is left as passed.
// Every text splits; false only for a null text, which changes nothing.
bool ParseActionString(const wchar_t* text, std::wstring& name, std::wstring& arguments);
bool ParseActionString(std::wstring_view text, std::wstring& name, std::wstring& arguments);
