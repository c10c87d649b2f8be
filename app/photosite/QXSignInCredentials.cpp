/*
 * Answers whether both credentials of a site can be read, trying OAuth 1.0a and then OAuth 2.0.
 * The first service that knows the name decides, so a missing value there gives NotAvailable
 * without asking the other.
 */
#include "app/photosite/QXSignInCredentials.h"

#include "app/photosite/IQXOAuthServices.h"

QXResult CheckSignInCredentials(const std::wstring& siteName) {
    std::wstring first, second;
    std::shared_ptr<IQXOAuth10Service> oauth10;
    std::shared_ptr<IQXOAuth10Site> site10;
    // Ok with a null pointer counts as not found, and the search goes on to OAuth 2.0.
    if (GetOAuth10Service(oauth10) == QXResult::Ok && oauth10 &&
        oauth10->FindSite(siteName, site10) == QXResult::Ok && site10)
        return site10->GetConsumerKey(first) == QXResult::Ok &&
                       site10->GetConsumerSecret(second) == QXResult::Ok
                   ? QXResult::Ok
                   : QXResult::NotAvailable;
    std::shared_ptr<IQXOAuth20Service> oauth20;
    std::shared_ptr<IQXOAuth20Site> site20;
    if (GetOAuth20Service(oauth20) == QXResult::Ok && oauth20 &&
        oauth20->FindSite(siteName, site20) == QXResult::Ok && site20)
        return site20->GetClientId(first) == QXResult::Ok && site20->GetClientSecret(second) == QXResult::Ok
                   ? QXResult::Ok
                   : QXResult::NotAvailable;
    return QXResult::NotFound;
}
