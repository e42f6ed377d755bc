#pragma once

#include "client/core/api/api_address.h"

#include <QString>

namespace xianyue::core {
struct CurrentUser;
}

// What the coupon page asks the service for, from its tab, sub-tabs, filters and page.
namespace xianyue::marketing {

namespace tabs {
inline constexpr QStringView kCoupons = u"coupons";
inline constexpr QStringView kGifts = u"gifts";
inline constexpr QStringView kPackages = u"packages";
inline constexpr QStringView kIssueRecords = u"issue-records";
inline constexpr QStringView kUsageRecords = u"usage-records";
}  // namespace tabs

namespace subtabs {
inline constexpr QStringView kBatch = u"batch";
inline constexpr QStringView kPendingCoupon = u"pending_coupon";
inline constexpr QStringView kUsedCoupon = u"used_coupon";
inline constexpr QStringView kCatalog = u"catalog";
inline constexpr QStringView kPendingGift = u"pending_gift";
inline constexpr QStringView kRedeemedGift = u"redeemed_gift";
}  // namespace subtabs

// A status no record has: a sub-tab whose own status the filter contradicts lists nothing.
inline constexpr QStringView kNoStatus = u"__none__";

struct CouponListState {
    QString tab = QStringLiteral("coupons");
    QString couponSubTab = QStringLiteral("batch");
    QString giftSubTab = QStringLiteral("catalog");
    QString keyword;  // as debounced
    QString type = QStringLiteral("all");
    QString status = QStringLiteral("all");
    QString date;
    int page = 1;
    int pageSize = 20;

    // Everything but the page: a change of it returns to page 1.
    bool sameListAs(const CouponListState& other) const;
};

struct CouponListCall {
    QString path;
    core::QueryItems query;
    QString list;  // the rows' list (see coupon_rows.h)
};

CouponListCall couponListCall(const CouponListState& state);
// The heading above the table.
QString listHeading(const CouponListState& state);
// Whether the user may load the tab.
bool mayLoadTab(const core::CurrentUser& user, const QString& tab);

}  // namespace xianyue::marketing
