/*
 * Answers supplier form submissions relayed to the main window: registerGoodsSupplierRelay binds
 * the submit topic to a filter and to answerSubmission, which runs the same checks and save as the
 * page form under the current user's rights and replies with success and a message. A failed reply
 * also carries the accounts as saved so far, so the form can adopt them before a retry. On success
 * GoodsSupplierStore's signal tells the supplier list; the store holds no state.
 */
#include "client/goods/goods_supplier_store.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/goods/goods_supplier_rules.h"

#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace xianyue::goods {
namespace {

const QString kFailure = u"保存商品供应商失败"_s;

// Accepted only with a string supplier name and a non-blank `replyTo`.
bool isSubmission(const QJsonObject& request) {
    const QJsonObject supplier = request.value(u"supplier"_s).toObject();
    return supplier.value(u"name"_s).isString() &&
           !request.value(u"replyTo"_s).toString().trimmed().isEmpty();
}

// Uses supplierJson's account shape, so saved accounts travel with id, masked number and version,
// as the form payload carries them.
QJsonArray accountsJson(const QList<BankAccount>& accounts) {
    SupplierForm holder;
    holder.accounts = accounts;
    return supplierJson(holder).value(u"bank_accounts"_s).toArray();
}

QCoro::Task<QJsonObject> answerSubmission(core::RelayCall call) {
    // The window can close during any wait, so the context is rechecked after each.
    QPointer<core::WindowContext> context = call.context;
    if (!context)
        co_return QJsonObject{{u"success"_s, false}, {u"message"_s, kFailure}};
    const SupplierForm form = supplierFromJson(call.payload.value(u"supplier"_s).toObject());
    const core::CurrentUser& user = context->store<core::SessionStore>().user();
    const SupplierRights rights{core::hasPermission(user, u"goods.supplier.create"_s),
                                core::hasPermission(user, u"goods.supplier.update"_s)};
    // Stays true for a new supplier, whose accounts are not probed.
    bool accountsEnabled = true;
    QString message;
    QString failure;
    try {
        if (!form.supplierId.isEmpty()) {
            // Whether accounts are switched on here decides whether they are synchronised.
            try {
                // The answer is discarded: the read only tells whether accounts are on. Failures
                // other than the disabled feature go to the outer catch.
                co_await loadAccounts(context->api(), form.supplierId);
            } catch (const core::ApiRequestError& error) {
                if (!meansAccountsDisabled(error.message()))
                    throw;
                accountsEnabled = false;
            }
            if (!context)
                co_return QJsonObject{{u"success"_s, false}, {u"message"_s, kFailure}};
        }
        // Checked after the probe, so a form with accounts is refused when the feature proved off.
        if (const std::optional<QString> refused = checkSupplier(form, accountsEnabled, rights))
            co_return QJsonObject{{u"success"_s, false}, {u"message"_s, *refused}};
        auto saved = co_await saveSupplier(context->api(), form, accountsEnabled);
        message = saved;
    } catch (const core::ApiRequestError& error) {
        // A blank error message becomes the generic failure text; exceptions of other types are
        // not caught here.
        failure = error.message().trimmed().isEmpty() ? kFailure : error.message();
    }
    if (!failure.isEmpty()) {
        QJsonObject answer{{u"success"_s, false}, {u"message"_s, failure}};
        // The accounts as saved so far, so that a retry does not add them again.
        if (context && !form.supplierId.isEmpty() && accountsEnabled) {
            // A failed reread leaves the answer without `bank_accounts`; its message stays the
            // save's failure.
            try {
                auto saved = co_await loadAccounts(context->api(), form.supplierId);
                answer.insert(u"bank_accounts"_s, accountsJson(saved));
            } catch (const core::ApiRequestError&) {
            }
        }
        co_return answer;
    }
    // Only a successful save made while the window still exists is announced.
    if (context)
        context->store<GoodsSupplierStore>().notifySaved();
    co_return QJsonObject{{u"success"_s, true}, {u"message"_s, message}};
}

}  // namespace

GoodsSupplierStore::GoodsSupplierStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"goods-suppliers"_s) {}

void registerGoodsSupplierRelay() {
    core::registerShellRelay({.requestTopic = u"goods-supplier:form:submit"_s,
                              .resultTopic = u"goods-supplier:form:result"_s,
                              .requireRequestId = false,
                              .acceptsRequest = &isSubmission,
                              .failureMessage = kFailure,
                              .handler = &answerSubmission});
}

}  // namespace xianyue::goods
