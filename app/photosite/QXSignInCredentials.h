#pragma once

#include "framework/core/QXResult.h"

#include <string>

// Whether a site's sign-in can start: the application's own credentials at
// the service (the OAuth 1.0a consumer key and secret, the OAuth 2.0 client
// id and secret) are settings, and a sign-in without them cannot work.
// Looks the site up by its unique name in the OAuth 1.0a service first,
// then in the OAuth 2.0 service, and asks its descriptor the way the
// service asks before it sends anything.
//
// Ok when both credentials are set; NotAvailable when the site signs in
// through OAuth but one of them is missing; NotFound when neither service
// knows the site (folder sites, or no OAuth service registered).
QXResult CheckSignInCredentials(const std::wstring& siteName);
