/*
 * Answers the requests that customer detail windows send to the main window. Each registration
 * pairs a request topic with a result topic, a filter that drops malformed requests, a failure
 * text and a coroutine handler. The handler reads its fields from the request payload and awaits
 * the backend call with the main window's context. It returns a JSON result that repeats the
 * customer id and, where given, the action.
 */
#include "client/customers/detail/customer_detail_relays.h"

#include "client/core/dialogs/main_window_relays.h"
#include "client/core/window/window_context.h"
#include "client/customers/detail/customer_detail_backend.h"

#include <QJsonArray>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

using FailureForm = core::RelayRoute::FailureForm;

QString customerIdOf(const core::RelayCall& call) {
    return call.payload.value(u"customerID"_s).toString();
}

// When the call carries no main window context, the handler throws an ApiRequestError with code 0
// rather than dereferencing null.
core::WindowContext& mainWindow(const core::RelayCall& call) {
    if (!call.context)
        throw core::ApiRequestError(u"主窗口已关闭"_s, 0);
    return *call.context;
}

QCoro::Task<QJsonObject> answerAssociations(core::RelayCall call) {
    const QString id = customerIdOf(call);
    const CustomerAssociations data = co_await readCustomerAssociations(mainWindow(call), id, true);
    co_return QJsonObject{{u"customerID"_s, id}, {u"associations"_s, data.toJson()}};
}

// The owner and source ids are trimmed here just as isMutationRequest trims them. An id made only
// of spaces is therefore refused by the filter and never reaches the backend.
QCoro::Task<QJsonObject> answerMutation(core::RelayCall call) {
    CustomerMutation mutation;
    mutation.action = call.action;
    mutation.customer = normalizeCustomer(call.payload.value(u"customer"_s).toObject());
    mutation.ownerId = call.payload.value(u"ownerID"_s).toString().trimmed();
    mutation.sourceCustomerId = call.payload.value(u"sourceCustomerID"_s).toString().trimmed();
    // The id is read before the mutation is moved into runCustomerMutation, since the moved-from
    // value can't be relied on afterwards.
    const QString id = mutation.customer.customerId;
    const CustomerRecord record =
        co_await runCustomerMutation(mainWindow(call), std::move(mutation));
    co_return QJsonObject{
        {u"action"_s, call.action}, {u"customerID"_s, id}, {u"customer"_s, record.toJson()}};
}

QCoro::Task<QJsonObject> answerFollowUp(core::RelayCall call) {
    const QString id = customerIdOf(call);
    const QJsonObject submission = call.payload.value(u"submission"_s).toObject();
    const CustomerRecord record = co_await createCustomerFollowUp(mainWindow(call), id, submission);
    co_return QJsonObject{{u"customerID"_s, id}, {u"customer"_s, record.toJson()}};
}

// relativeId is empty when the payload has none, as when a relative is created.
QCoro::Task<QJsonObject> answerRelativeChange(core::RelayCall call) {
    RelativeChange change;
    change.action = call.action;
    change.customerId = customerIdOf(call);
    change.relative = call.payload.value(u"relative"_s).toObject();
    change.relativeId = call.payload.value(u"relativeID"_s).toString();
    const QJsonArray relatives = co_await runRelativeChange(mainWindow(call), change);
    co_return QJsonObject{{u"action"_s, call.action},
                          {u"customerID"_s, change.customerId},
                          {u"relatives"_s, relatives}};
}

QCoro::Task<QJsonObject> answerPlayback(core::RelayCall call) {
    const QString recordingId = call.payload.value(u"recordingID"_s).toString();
    const QJsonObject playback =
        co_await readRecordingPlayback(mainWindow(call), customerIdOf(call), recordingId);
    co_return QJsonObject{{u"customerID"_s, customerIdOf(call)}, {u"playback"_s, playback}};
}

bool hasCustomerId(const QJsonObject& request) {
    return !request.value(u"customerID"_s).toString().isEmpty();
}

// Accepts a mutation only when the customer object holds a non-empty string customer_id.
// assign-owner also needs a non-blank ownerID, and merge needs a non-blank sourceCustomerID. Any
// other action, such as save or claim, needs only the id.
bool isMutationRequest(const QJsonObject& request) {
    const QJsonObject customer = request.value(u"customer"_s).toObject();
    if (!customer.value(u"customer_id"_s).isString() ||
        customer.value(u"customer_id"_s).toString().isEmpty())
        return false;
    const QString action = request.value(u"action"_s).toString();
    if (action == u"assign-owner")
        return !request.value(u"ownerID"_s).toString().trimmed().isEmpty();
    if (action == u"merge")
        return !request.value(u"sourceCustomerID"_s).toString().trimmed().isEmpty();
    return true;
}

// Playback needs both ids; either one empty drops the request.
bool isPlaybackRequest(const QJsonObject& request) {
    return hasCustomerId(request) && !request.value(u"recordingID"_s).toString().isEmpty();
}

}  // namespace

// Every route here uses the ErrorText failure form, each with the message for its own kind of
// request.
void registerCustomerDetailRelays() {
    core::registerShellRelay({.requestTopic = u"customer:associations:request"_s,
                              .resultTopic = u"customer:associations:result"_s,
                              .acceptsRequest = hasCustomerId,
                              .failureMessage = u"客户关联数据加载失败"_s,
                              .failureForm = FailureForm::ErrorText,
                              .handler = &answerAssociations});
    // Only mutation and relative changes list their actions; the other three routes list none.
    core::registerShellRelay({.requestTopic = u"customer:mutation:request"_s,
                              .resultTopic = u"customer:mutation:result"_s,
                              .actions = {u"save"_s, u"claim"_s, u"assign-owner"_s, u"merge"_s},
                              .acceptsRequest = isMutationRequest,
                              .failureMessage = u"客户资料保存失败"_s,
                              .failureForm = FailureForm::ErrorText,
                              .handler = &answerMutation});
    core::registerShellRelay({.requestTopic = u"customer:follow-up:create"_s,
                              .resultTopic = u"customer:follow-up:result"_s,
                              .acceptsRequest = hasCustomerId,
                              .failureMessage = u"跟进保存失败"_s,
                              .failureForm = FailureForm::ErrorText,
                              .handler = &answerFollowUp});
    core::registerShellRelay({.requestTopic = u"customer:relative:mutation:request"_s,
                              .resultTopic = u"customer:relative:mutation:result"_s,
                              .actions = {u"create"_s, u"update"_s, u"delete"_s},
                              .acceptsRequest = hasCustomerId,
                              .failureMessage = u"关系人保存失败"_s,
                              .failureForm = FailureForm::ErrorText,
                              .handler = &answerRelativeChange});
    core::registerShellRelay({.requestTopic = u"customer:call-recording:playback:request"_s,
                              .resultTopic = u"customer:call-recording:playback:result"_s,
                              .acceptsRequest = isPlaybackRequest,
                              .failureMessage = u"获取录音失败"_s,
                              .failureForm = FailureForm::ErrorText,
                              .handler = &answerPlayback});
}

}  // namespace xianyue::customers
