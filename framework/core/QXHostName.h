#pragma once

#include <string>

// A host name, optionally with ":port": ASCII letters, digits, '.' and '-',
// at most one ':' neither first nor last, at most 253 characters. Nothing
// that could start a path, a query, a fragment or a user part, so a host
// taken from the settings cannot steer a request elsewhere.
bool IsPlainHost(const std::wstring& host);
