/*
 * Runs a page's save handler for a generic action form and turns any outcome into an ActionResult.
 * Request-layer errors keep their message, other standard exceptions are logged and give an empty
 * message, and a missing handler simply fails.
 */
#include "client/modules/dialogs/action_handler.h"

#include "client/core/api/api_error.h"

#include <QDebug>

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {

QCoro::Task<ActionResult> runActionHandler(ActionHandler handler, ActionDialogPayload payload,
                                           QJsonObject values) {
    // An empty std::function would throw std::bad_function_call if called, so it is answered with
    // an unsuccessful result first.
    if (!handler) {
        co_return ActionResult{false, QString(), {}};
    }
    try {
        co_return co_await handler(payload, values);
    } catch (const core::ApiRequestError& error) {
        co_return ActionResult{false, error.message(), {}};
    } catch (const std::exception& error) {
        qWarning().noquote() << u"通用操作弹窗提交失败"_s << payload.title << error.what();
    }
    // Reached only after the std::exception branch, which logs and falls through.
    co_return ActionResult{false, QString(), {}};
}

}  // namespace xianyue::modules
