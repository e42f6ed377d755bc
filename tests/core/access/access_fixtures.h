/*
 * Builds access-test inputs in code, with no service involved. makeUser fills a CurrentUser with a
 * fixed id and name plus the role, permission codes, menu codes and root flag it is given.
 * module() turns a key, a route and a title into a ModuleRoute whose third value is the route with
 * "/frame" put in front. sampleModules lists such entries, mixing one-segment routes with nested
 * ones.
 */
#pragma once

#include "client/core/access/current_user.h"
#include "client/core/access/route_table.h"

#include <QStringList>

// Small makers for the access tests: users by role and codes, and a slice of the module
// catalogue as the route table receives it.
namespace access_fixtures {

using xianyue::core::CurrentUser;
using xianyue::core::ModuleRoute;
using namespace Qt::Literals::StringLiterals;

// With only a role given, the user is not root and has empty permission and menu lists.
inline CurrentUser makeUser(const QString& roleCode, const QStringList& codes = {},
                            const QStringList& menus = {}, bool root = false) {
    CurrentUser user;
    user.user_id = u"u-1"_s;
    user.name = u"测试用户"_s;
    user.role_code = roleCode;
    user.is_root = root;
    user.permission_codes = codes;
    user.menu_codes = menus;
    return user;
}

// For example, the route "/orders" gets "/frame/orders" as its third value.
inline ModuleRoute module(const QString& key, const QString& route, const QString& title) {
    return {key, route, u"/frame"_s + route, title};
}

// Enough modules to cover every kind of route the catalogue produces.
inline QList<ModuleRoute> sampleModules() {
    // Keys need not match paths: "tour-ground-agents" maps to "/ground-agents" and
    // "premium-customers" maps to "/marketing/premium-customers".
    return {
        module(u"messages"_s, u"/messages"_s, u"消息通知"_s),
        module(u"customer-leads"_s, u"/customer-leads"_s, u"意向客户"_s),
        module(u"customer-coupons"_s, u"/customer-coupons"_s, u"礼品优惠券"_s),
        module(u"premium-customers"_s, u"/marketing/premium-customers"_s, u"优品客户"_s),
        module(u"tour-resources"_s, u"/tour/resources"_s, u"地接车辆"_s),
        module(u"goods-products"_s, u"/goods/products"_s, u"商品管理"_s),
        module(u"goods-orders"_s, u"/goods/orders"_s, u"商品订单"_s),
        module(u"orders"_s, u"/orders"_s, u"旅游订单"_s),
        module(u"finance-records"_s, u"/finance/records"_s, u"收支明细"_s),
        module(u"enterprise-settings"_s, u"/enterprise/settings"_s, u"企业设置"_s),
        module(u"enterprise-employees"_s, u"/enterprise/employees"_s, u"员工管理"_s),
        module(u"finance-wechat-merchant"_s, u"/finance/wechat-merchant"_s, u"微信商户进件"_s),
        module(u"tour-ground-agents"_s, u"/ground-agents"_s, u"供应商管理"_s),
        module(u"tour-products"_s, u"/tour/products"_s, u"旅游线路"_s),
    };
}

}  // namespace access_fixtures
