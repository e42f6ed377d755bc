#pragma once

#include "client/modules/dialogs/action_dialog_payload.h"

#include <QJsonObject>

#include <QCoro/QCoroTask>

#include <functional>

namespace xianyue::modules {

// What a page does with the values of one of its generic forms: save them through its stores and
// say how it went. Runs as a coroutine, so it must be a free or member function (never a
// capturing lambda). A thrown ApiRequestError counts as a failure with its message.
using ActionHandler =
    std::function<QCoro::Task<ActionResult>(ActionDialogPayload payload, QJsonObject values)>;

// Runs the handler to its end and never throws: a failure of any kind becomes an unsuccessful
// result (with the request layer's message when there is one).
QCoro::Task<ActionResult> runActionHandler(ActionHandler handler, ActionDialogPayload payload,
                                           QJsonObject values);

}  // namespace xianyue::modules
