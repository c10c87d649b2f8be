#pragma once

#include <string>

// Which documents are the program's own pages: files below the templates
// folder (named directory "_____QXDIR_Templates_____"), loaded through
// "file://" URLs. Only such a page may run actions; a remote page (a
// sign-in page, a web site) may not.

// Sets `relative` to the page's path below the templates folder ('/'
// separated, e.g. "Glimmerbox/views/Home/index.html") when `url` is a
// "file://" URL (percent-encoded as a browser reports it; a query or
// fragment ignored) of a file below that folder. The decoded path and the
// folder are compared as normalized paths, so "." and ".." components
// cannot lead out of the folder. False (out untouched) for any other URL,
// the folder itself, or without a directory service.
bool GetTemplatePagePath(const std::wstring& url, std::wstring& relative);

// Whether `url` is one of the program's own pages (GetTemplatePagePath).
bool IsTemplatePageURL(const std::wstring& url);
