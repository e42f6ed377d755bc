/*
 * Turns the coupon page's list state into one service call: a path, query items, and the list name
 * that the returned rows belong to. couponListCall picks the endpoint from the tab and sub-tab.
 * Each branch starts from the shared base query and then overrides or adds keys through set, so no
 * key is sent twice. Sub-tabs that show a fixed status merge it with the user's status filter; a
 * contradicting filter yields a status no record has. listHeading follows the same branching for
 * the table title, and mayLoadTab gates each tab by permission.
 */
#include "client/marketing/coupon_list_query.h"

#include "client/core/access/current_user.h"
#include "client/core/access/permissions.h"
#include "client/marketing/coupon_rows.h"

namespace xianyue::marketing {

using namespace Qt::StringLiterals;

namespace {

// The filter value "all" means no choice and becomes an empty string; any other value passes
// through unchanged.
QString chosen(const QString& value) {
    return value == u"all" ? QString() : value;
}

// Base query shared by every endpoint: paging, the trimmed keyword, type, status, creation date,
// and display_search always "true". The status goes through statusFilterCode only when one is
// chosen, so "all" stays empty instead of being mapped.
core::QueryItems listQuery(const CouponListState& state) {
    const QString status = chosen(state.status);
    return {{u"page"_s, state.page},
            {u"per_page"_s, state.pageSize},
            {u"keyword"_s, state.keyword.trimmed()},
            {u"type"_s, chosen(state.type)},
            {u"status"_s, status.isEmpty() ? QString() : statusFilterCode(status)},
            {u"created_date"_s, state.date},
            {u"display_search"_s, u"true"_s}};
}

// Overwrites the first item with this key in place, keeping its position, or appends it when
// absent. This lets branches replace base items such as status without duplicating the key.
void set(core::QueryItems& items, const QString& key, const QVariant& value) {
    for (auto& item : items) {
        if (item.first == key) {
            item.second = value;
            return;
        }
    }
    items.append({key, value});
}

// The sub-tab's own status, unless the filter asks for another one.
QString ownStatus(const CouponListState& state, const QString& own) {
    // For example, a sub-tab whose own status is "claimed" gets "claimed" under the filter "all"
    // or under a filter coding to "claimed". Any other filter gives kNoStatus, so the list is
    // empty instead of showing rows of another status.
    const QString status = chosen(state.status);
    if (status.isEmpty() || statusFilterCode(status) == own)
        return own;
    return kNoStatus.toString();
}

// Record lists use coupon-records/page with the base query plus date, action and record type. The
// date thus goes out both as created_date and as date. The record tabs pass an empty record type.
CouponListCall recordCall(const CouponListState& state, const QString& action,
                          const QString& recordType, QStringView list) {
    CouponListCall call{u"coupon-records/page"_s, listQuery(state), list.toString()};
    set(call.query, u"date"_s, state.date);
    set(call.query, u"action"_s, action);
    set(call.query, u"record_type"_s, recordType);
    return call;
}

}  // namespace

// Uses exact string comparison, so a keyword that differs only in surrounding spaces counts as a
// new list even though the query trims it.
bool CouponListState::sameListAs(const CouponListState& other) const {
    return tab == other.tab && couponSubTab == other.couponSubTab &&
           giftSubTab == other.giftSubTab && keyword == other.keyword && type == other.type &&
           status == other.status && date == other.date && pageSize == other.pageSize;
}

// Branch order sets the defaults: an unknown coupon sub-tab falls to the batch list and an unknown
// gift sub-tab to the gift catalog. Any unmatched tab, kIssueRecords included, ends in the
// issue-record list.
CouponListCall couponListCall(const CouponListState& state) {
    if (state.tab == tabs::kCoupons) {
        if (state.couponSubTab == subtabs::kPendingCoupon) {
            // Pending coupons come from the coupons endpoint. The base status item is overwritten
            // in place with the merged "claimed" status.
            CouponListCall call{u"coupons"_s, listQuery(state), lists::kIssuedCoupons.toString()};
            set(call.query, u"status"_s, ownStatus(state, u"claimed"_s));
            set(call.query, u"date"_s, state.date);
            return call;
        }
        if (state.couponSubTab == subtabs::kUsedCoupon)
            return recordCall(state, u"use"_s, u"coupon"_s, lists::kUsageRecords);
        return {u"coupon-batches"_s, listQuery(state), lists::kBatches.toString()};
    }
    if (state.tab == tabs::kGifts) {
        if (state.giftSubTab == subtabs::kPendingGift) {
            // Pending gifts are gift issue records whose status is merged with "pending".
            CouponListCall call = recordCall(state, u"issue"_s, u"gift"_s, lists::kIssueRecords);
            set(call.query, u"status"_s, ownStatus(state, u"pending"_s));
            return call;
        }
        if (state.giftSubTab == subtabs::kRedeemedGift)
            return recordCall(state, u"use"_s, u"gift"_s, lists::kUsageRecords);
        return {u"coupon-gifts"_s, listQuery(state), lists::kGifts.toString()};
    }
    if (state.tab == tabs::kPackages) {
        // The type choice is sent again as content_type, while the base type item stays in the
        // query.
        CouponListCall call{u"coupon-packages"_s, listQuery(state), lists::kPackages.toString()};
        set(call.query, u"content_type"_s, chosen(state.type));
        return call;
    }
    if (state.tab == tabs::kUsageRecords)
        return recordCall(state, u"use"_s, QString(), lists::kUsageRecords);
    return recordCall(state, u"issue"_s, QString(), lists::kIssueRecords);
}

QString listHeading(const CouponListState& state) {
    if (state.tab == tabs::kCoupons) {
        if (state.couponSubTab == subtabs::kPendingCoupon)
            return u"待使用优惠券"_s;
        if (state.couponSubTab == subtabs::kUsedCoupon)
            return u"已使用优惠券"_s;
        return u"优惠券批次"_s;
    }
    if (state.tab == tabs::kGifts) {
        if (state.giftSubTab == subtabs::kPendingGift)
            return u"待领取礼品"_s;
        if (state.giftSubTab == subtabs::kRedeemedGift)
            return u"已领取礼品"_s;
        return u"礼品列表"_s;
    }
    if (state.tab == tabs::kPackages)
        return u"券包列表"_s;
    return state.tab == tabs::kUsageRecords ? u"使用记录"_s : u"发放记录"_s;
}

// Each content tab needs its own view permission. The record tabs, and any other tab, need any one
// of the three.
bool mayLoadTab(const core::CurrentUser& user, const QString& tab) {
    if (tab == tabs::kCoupons)
        return core::hasPermission(user, u"coupon.view"_s);
    if (tab == tabs::kGifts)
        return core::hasPermission(user, u"gift.view"_s);
    if (tab == tabs::kPackages)
        return core::hasPermission(user, u"coupon_package.view"_s);
    return core::hasAnyPermission(user,
                                  {u"coupon.view"_s, u"gift.view"_s, u"coupon_package.view"_s});
}

}  // namespace xianyue::marketing
