#include "app/album/QXPhotoItemSort.h"

#include "framework/core/QXUtf.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <variant>

namespace {

using SortKey = std::variant<std::u16string, std::int64_t, std::uint64_t>;

std::u16string TitleKey(IQXPhotoItem& item) {
    std::wstring title;
    (void)item.GetTitle(title); // a title that cannot be read sorts as empty
    std::u16string units;
    if (!WideStringToUTF16(title, units))
        units.clear();
    return units;
}

// Tick count of the date-time; no date is above every real date.
std::int64_t TimeKey(const QXDateTime& time) {
    if (time.is_not_a_date_time())
        return std::numeric_limits<std::int64_t>::max();
    if (time.is_pos_infinity())
        return std::numeric_limits<std::int64_t>::max() - 1;
    if (time.is_neg_infinity())
        return std::numeric_limits<std::int64_t>::min();
    return (time - QXDateTime(QXDate(1400, 1, 1))).ticks();
}

std::int64_t DateKey(IQXPhotoItem& item) {
    QXDateTime taken, created;
    (void)item.GetTakenTime(taken); // stays not-a-date-time when unknown
    if (!taken.is_not_a_date_time())
        return TimeKey(taken);
    (void)item.GetCreatedTime(created);
    return TimeKey(created);
}

SortKey KeyOf(IQXPhotoItem* item, QXPhotoSortKind kind) {
    switch (kind) {
    case QXPhotoSortKind::Title:
        return item ? TitleKey(*item) : std::u16string();
    case QXPhotoSortKind::Date:
        return item ? DateKey(*item) : std::numeric_limits<std::int64_t>::max();
    default: {
        std::uint64_t size = 0;
        if (item)
            (void)item->GetFileSize(size); // 0 when unknown
        return size;
    }
    }
}

} // namespace

QXPhotoSortKind ToPhotoSortKind(std::int32_t value) {
    return value >= 1 && value <= 3 ? static_cast<QXPhotoSortKind>(value) : QXPhotoSortKind::SiteOrder;
}

void SortPhotoItems(QXPhotoItemList& items, QXPhotoSortKind kind, bool descending) {
    if (kind == QXPhotoSortKind::SiteOrder || items.size() < 2)
        return;
    std::vector<SortKey> keys;
    keys.reserve(items.size());
    for (const auto& item : items)
        keys.push_back(KeyOf(item.get(), kind));
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    // The keys are fixed values now: a strict weak ordering. Photos with
    // equal keys keep the order the service (or the listing) gave them.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return descending ? keys[b] < keys[a] : keys[a] < keys[b];
    });
    QXPhotoItemList sorted;
    sorted.reserve(items.size());
    for (std::size_t index : order)
        sorted.push_back(std::move(items[index]));
    items.swap(sorted);
}
