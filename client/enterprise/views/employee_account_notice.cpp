/*
 * Builds the detail payload of the "账号已开通" notice, holding one section with the login name, the
 * initial password and the account status, and opens it. It tries a window of its own first and
 * falls back to showing the notice over the page.
 */
#include "client/enterprise/views/employee_account_notice.h"

#include "client/enterprise/employee_record.h"
#include "client/enterprise/views/employee_form.h"
#include "client/modules/dialogs/detail_payload.h"
#include "client/modules/dialogs/module_detail_in_page.h"
#include "client/modules/dialogs/module_detail_window.h"

using namespace Qt::StringLiterals;

namespace xianyue::enterprise {

modules::DetailPayload accountNoticePayload(const OpenedAccount& account) {
    modules::DetailPayload payload;
    payload.pageKey = kEmployeesPageKey.toString();
    payload.title = u"账号已开通"_s;
    payload.pageTitle = u"账号已开通"_s;
    payload.subtitle = u"初始密码仅在本次操作中展示，请妥善交付员工。"_s;
    payload.tone = u"success"_s;
    payload.showRecordId = false;
    payload.secondaryActions = {u"知道了"_s};
    // Only `disabled` and `inactive` show as 不可用 with the danger tone; any other status, including
    // an empty one, shows 已激活 with the success tone.
    const QString status = account.status == u"disabled"_s || account.status == u"inactive"_s
                               ? u"不可用"_s
                               : u"已激活"_s;
    payload.sections = {{u"登录信息"_s,
                         u"初始密码仅在本次操作中展示，请妥善交付员工。"_s,
                         {{u"username"_s, u"登录账号"_s, account.username, {}},
                          {u"password"_s, u"初始密码"_s, account.password, {}},
                          {u"status"_s, u"账号状态"_s, status,
                           status == u"已激活"_s ? u"success"_s : u"danger"_s}}}};
    // The summary repeats the three fields of the single section.
    payload.summaryFields = payload.sections.first().fields;
    return payload;
}

void openAccountNotice(core::WindowContext& context, QWidget* anchor,
                       const OpenedAccount& account) {
    const modules::DetailPayload payload = accountNoticePayload(account);
    // When the separate window opens, nothing more is done. Otherwise the notice opens in the
    // page, with a callback that ignores the chosen action.
    if (modules::openModuleDetailWindow(context, payload))
        return;
    modules::openModuleDetailInPage(context, anchor, payload, [](const QString&) {});
}

}  // namespace xianyue::enterprise
