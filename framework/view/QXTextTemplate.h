#pragma once

#include "framework/core/LQXPath.h"

#include <string>

// The text of a page script snippet: a small script file in the "js" folder
// of a page's template folder, holding placeholders ("<%QXLocaleJSON%>").
// A page loads the file, replaces each placeholder and runs the result as
// one line with ExecuteJavaScript; Reset brings back the text as loaded, so
// one template can be filled many times.
//
// Placeholders are found by plain, case-sensitive text search; everything
// else in the file is copied unchanged. The script runs as one line, so a
// "//" comment in a snippet swallows everything after it: snippets use
// "/* */" comments only (a test checks every snippet we ship).
//
// A plain value object; one thread at a time.
class QXTextTemplate {
public:
    // Reads the whole file. Template files are UTF-8, or UTF-16 (either byte
    // order) when they begin with a UTF-16 byte-order mark. A byte-order mark
    // is kept: the text then begins with U+FEFF. When the file cannot be
    // opened, nothing changes and the result is false. Otherwise the loaded
    // text is emptied first; when the file cannot be read in full or is not
    // well-formed in its encoding the result is false, the loaded text stays
    // empty and the working text keeps its previous content. On success both
    // texts are the file's text.
    bool LoadFile(const LQXPath& file);

    // Replaces every occurrence of `placeholder` in the working text by
    // `value`, searching on after each inserted value (which is never
    // searched itself). An empty placeholder changes nothing.
    void Replace(const std::wstring& placeholder, const std::wstring& value);
    // The same with the value written in decimal ("-5").
    void ReplaceInteger(const std::wstring& placeholder, int value);
    // The same with the text of a file (ReadTemplateTextFile: a leading
    // byte-order mark dropped); the empty text when it cannot be read.
    void ReplaceWithFileContents(const std::wstring& placeholder, const LQXPath& file);
    // The same with `value` written as a script string literal
    // (EncodeJavaScriptString), so that no character of the value can end
    // the string or the script: use it for every text that is not the
    // program's own.
    void ReplaceWithJavaScriptString(const std::wstring& placeholder, const std::wstring& value);

    // Sets the working text back to the loaded text.
    void Reset() { m_working = m_loaded; }

    // Turns every carriage return, then every line feed of the working text
    // into a space, in place (the length stays: CR LF gives two spaces), and
    // gives the working text.
    const std::wstring& GetSingleLineText();

private:
    std::wstring m_loaded;
    std::wstring m_working;
};

// Decodes the bytes of a template file: UTF-16 little-endian after FF FE,
// big-endian after FE FF (the mark is decoded too, as U+FEFF), UTF-8
// otherwise (a UTF-8 mark likewise stays as U+FEFF). False for an odd number
// of UTF-16 bytes, an unpaired surrogate or bytes that are not UTF-8; `out`
// then holds the text before the fault.
bool DecodeTemplateBytes(const std::string& bytes, std::wstring& out);

// Reads a text file for a placeholder: as DecodeTemplateBytes, then a
// leading U+FEFF is dropped. False (`out` empty) when the file cannot be
// read or decoded.
bool ReadTemplateTextFile(const LQXPath& file, std::wstring& out);

// Sets `out` to `text` as a double-quoted script string literal that is also
// valid JSON: '"' and '\' escaped, control characters, U+007F, U+2028,
// U+2029 and unpaired surrogates as \uXXXX escapes, and '<', '>', '&' and
// '\'' as \u escapes too, so the literal holds no "</script>", no "<!--" and
// nothing that ends an HTML attribute. Values past U+10FFFF become U+FFFD.
void EncodeJavaScriptString(const std::wstring& text, std::wstring& out);
