/*
 * Turns the argument text of a page into typed values. The album and slide parsers split the text
 * into fields, check their number and fill the caller's struct only when the whole text is
 * accepted. RouteNewAccount clears its result first, handles the fixed list words, then looks the
 * site up in the photo service and picks the page from the fields after the site's name. Without
 * that service only the empty text and the two list words give a route.
 */
#include "app/pages/QXViewArguments.h"

#include "app/photosite/IQXPhotoService.h"
#include "app/photosite/IQXPhotoSite.h"
#include "framework/core/QXActionFields.h"

#include <limits>
#include <vector>

namespace {

// The first site of the photo service whose unique name is `name` (never
// empty); null when there is none.
std::shared_ptr<IQXPhotoSite> FindSiteByName(const std::wstring& name) {
    std::shared_ptr<IQXPhotoService> photos;
    std::int32_t count = 0;
    if (name.empty() || GetPhotoService(photos) != QXResult::Ok ||
        photos->GetSiteCount(count) != QXResult::Ok)
        return nullptr;
    for (std::int32_t index = 0; index < count; ++index) {
        std::shared_ptr<IQXPhotoSite> site;
        std::wstring siteName;
        // A site that cannot be fetched or gives no name is passed over, so one failing entry does
        // not hide the sites after it.
        if (photos->GetSite(static_cast<unsigned>(index), site) == QXResult::Ok && site &&
            site->GetUniqueName(siteName) == QXResult::Ok && siteName == name)
            return site;
    }
    return nullptr;
}

} // namespace

QXResult ParseAlbumViewArguments(const std::wstring& text, QXAlbumViewArguments& out) {
    const std::vector<std::wstring> fields = SplitActionFields(text);
    if (fields.size() != 2 && fields.size() != 3)
        return QXResult::InvalidArgument;
    out.siteName = fields[0];
    out.accountName = fields[1];
    out.albumId = fields.size() == 3 ? fields[2] : std::wstring();
    return QXResult::Ok;
}

QXResult ParseSlideViewArguments(const std::wstring& text, QXSlideViewArguments& out) {
    const std::vector<std::wstring> fields = SplitActionFields(text);
    std::uint32_t index = 0;
    // The index goes into a local first, so a bad fourth field returns before `out` is touched.
    // With three fields the local is still 0 and replaces any earlier start index.
    if ((fields.size() != 3 && fields.size() != 4) ||
        (fields.size() == 4 && !ParseStartIndex(fields[3], index)))
        return QXResult::InvalidArgument;
    out.siteName = fields[0];
    out.accountName = fields[1];
    out.albumId = fields[2];
    out.startIndex = index;
    return QXResult::Ok;
}

bool ParseStartIndex(const std::wstring& text, std::uint32_t& index) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == L'-';
    if (!text.empty() && (text[0] == L'+' || text[0] == L'-'))
        at = 1;
    if (at == text.size())
        return false;
    std::uint64_t value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < L'0' || text[at] > L'9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(text[at] - L'0');
        // Checked after each digit: value was at most 4294967295 before the step, so ten times it
        // plus 9 cannot overflow 64 bits, however long the text is.
        if (value > std::numeric_limits<std::uint32_t>::max())
            return false;
    }
    const auto magnitude = static_cast<std::uint32_t>(value);
    index = negative ? 0u - magnitude : magnitude;
    return true;
}

QXResult RouteNewAccount(const std::wstring& text, QXNewAccountRoute& route) {
    route = QXNewAccountRoute();
    if (text.empty())
        return QXResult::Ok;
    const std::vector<std::wstring> fields = SplitActionFields(text);
    if (fields[0] == L"OthersList" || fields[0] == L"SubscribeList") {
        route.page =
            fields[0] == L"OthersList" ? QXNewAccountPage::OthersList : QXNewAccountPage::SubscribeList;
        return QXResult::Ok;
    }
    const std::shared_ptr<IQXPhotoSite> site = FindSiteByName(fields[0]);
    if (!site)
        return QXResult::Failed;
    route.siteName = fields[0];
    (void)site->GetDisplayName(route.siteDisplayName); // an unnamed site shows an empty name
    std::shared_ptr<IQXPhotoSiteOthersAccountDetail> others;
    if (site->CreateOthersSite(others) != QXResult::Ok)
        others.reset(); // a site whose others-site cannot be made is taken as one without
    route.page = QXNewAccountPage::SignIn;
    // Decided before the later fields are compared, so a site without an others-site keeps the
    // SignIn route even for a form no branch below accepts.
    if (!others || fields.size() == 1)
        return QXResult::Ok;
    if (fields.size() == 2 && fields[1] == L"Others") {
        route.page = QXNewAccountPage::OthersInput;
    } else if (fields.size() == 2 && fields[1] == L"ErrorMessage") {
        route.page = QXNewAccountPage::ErrorMessage;
    } else if (fields.size() == 4 && fields[1] == L"Others") {
        route.page = QXNewAccountPage::OthersPerson;
        route.personId = fields[2];
        route.personName = fields[3];
    } else {
        // The page and both site names were already filled in; the reset gives this failure the
        // same empty SiteList route as an unknown site.
        route = QXNewAccountRoute();
        return QXResult::Failed;
    }
    return QXResult::Ok;
}
