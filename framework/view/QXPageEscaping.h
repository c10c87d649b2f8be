#pragma once

#include "framework/core/LQXPath.h"

#include <string>
#include <vector>

// How text that is not the program's own (album and photo titles,
// descriptions, account, folder and friend names, file paths) goes into the
// program's pages: one helper for each place it can land. A page never
// builds any of these forms by hand.
//
//   inside a script            ScriptStringLiteral
//   inside markup              EscapeHTMLText (then ScriptStringLiteral when
//                              a script hands the markup to the page)
//   a field of an action link  MakeActionLink / MakeActionText
//   a picture or file address  MakeFileURL
//
// Pure functions; any thread.

// `text` as a complete double-quoted script string literal, quotes included,
// that is also valid JSON and holds nothing that ends a script, an HTML
// comment or an attribute (EncodeJavaScriptString). Put it in a snippet
// where an expression goes: f(<%QXTitle%>), never f('<%QXTitle%>').
std::wstring ScriptStringLiteral(const std::wstring& text);

// `text` as HTML character data that shows as the same text wherever it is
// put into markup (element content, or an attribute value in either kind of
// quotes): '&' as "&amp;", '<' "&lt;", '>' "&gt;", '"' "&quot;", '\'' "&#39;".
// Every other character, the backslash included, stays as it is. Text set
// with textContent or setAttribute needs no escaping at all.
std::wstring EscapeHTMLText(const std::wstring& text);

// The action text "<name>(<field>|<field>|...)" with each field encoded on
// its own (EncodeActionField: '%' as "%25", '|' as "%7C"), so a field may
// hold any text, '|' and '%' included; the reader splits at '|' first and
// then decodes each field (SplitActionFields). No fields gives "<name>()".
std::wstring MakeActionText(const std::wstring& actionName, const std::vector<std::wstring>& fields);

// The action link of MakeActionText for a page: the action-link prefix
// followed by the action text with every character other than A-Z, a-z,
// 0-9, '-', '.', '_' and '~' written as its UTF-8 bytes in %XX form (a
// surrogate or a value past U+10FFFF as U+FFFD). The link holds no quote,
// blank, '<', '&' or '\', so it may stand in markup and scripts as it is;
// the link handler decodes it back into the action text.
std::wstring MakeActionLink(const std::wstring& actionName, const std::vector<std::wstring>& fields);

// The "file://" URL by which a page loads the file at `path`, every byte
// that is not safe in a URL percent-encoded, so a name with '#', '%', '?',
// '\'' or a blank still loads (LQXPath::GetBrowserURL). False (url
// unchanged) without a path or for a relative path.
bool MakeFileURL(const LQXPath& path, std::wstring& url);

// MakeFileURL of a picture file, named by the identity of the file as it was
// found (`identity`, QXFileIdentity::Token) in the URL's query: "?v=" and
// the token. The web engine keeps what it decoded by URL for the page's
// life, so a file written over in place is a new URL, asked for anew, and
// not the picture the file held before. Without an identity, the plain URL.
bool MakePictureURL(const LQXPath& path, const std::string& identity, std::wstring& url);
// The same for a picture file of the program's own (a tile, a preview, a
// cached copy, the fallback picture), whose identity is looked at here; on
// the UI thread a file that is not the program's own keeps its plain URL.
bool MakeOwnPictureURL(const LQXPath& path, std::wstring& url);
