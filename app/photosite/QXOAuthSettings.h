#pragma once

#include "framework/core/QXResult.h"

#include <string>

// The settings behind the OAuth descriptors. Nothing secret is built into
// the program: the application's keys, secrets and ids at each service are
// preferences whose default is empty, and the services' hosts are
// preferences defaulting to their public hosts (tests point them at
// loopback servers).

// The host (and port, if set) of a role such as L"flickrWeb", from
// "glimmerBox.oauth.host.<role>"; the public host when the preference is
// missing, empty or not a plain host name (letters, digits, '.', '-', and
// one ':' with a port).
std::wstring GetOAuthHost(const wchar_t* role);

// "https://" + the role's host + path.
std::wstring OAuthHttpsURL(const wchar_t* role, const wchar_t* path);

// The credential "glimmerBox.oauth.<site>.<name>" (consumerKey,
// consumerSecret, clientId, clientSecret, apiKey). Ok with the value;
// NotAvailable when it is not set.
QXResult GetOAuthCredential(const wchar_t* site, const wchar_t* name, std::wstring& value);

// The localised message shown when a site lacks its credentials.
std::wstring GetMissingCredentialsMessage(const std::wstring& siteName);

// True when `url` is an https URL whose host (with port) is one of `hosts`,
// compared without regard to case, with no user part.
bool IsHttpsURLOnHosts(const std::wstring& url, const std::wstring* hosts, std::size_t count);
