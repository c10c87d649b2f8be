#pragma once

class IQXPhotoAccount;

// Whether the picture downloads of an account must keep to public
// addresses. The addresses of pictures come from the service's answers (and
// their redirects), so a download must not reach services of this machine
// or its network: true, unless the API host of the account's own service is
// itself such an address (a service run on this machine or its network).
// An account without a known web site keeps to public addresses.
bool PhotoDownloadsKeepToPublicAddresses(IQXPhotoAccount& account);
