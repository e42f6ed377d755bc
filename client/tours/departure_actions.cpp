/*
 * Gives departure screens one DepartureActions interface that either works on the window's own
 * DepartureStore or, from a separate departure window, sends each change through the main window's
 * relay and rebuilds the result. StoreDepartureActions forwards to the store and checks the
 * capacity-confirm right for confirming and rejecting. RelayDepartureActions packs action,
 * departure id and data into a relay request, lets one through at a time via a shared busy flag,
 * and turns the answer back into a DepartureRecord, a finance object, a roster file or a
 * confirmed-seat count. On the main window handleMutation replays those requests on a
 * StoreDepartureActions, and handleProductDepartures lists or creates a product's departures for
 * listProductDepartures and createProductDeparture.
 */
#include "client/tours/departure_actions.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"

#include <QJsonArray>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace xianyue::tours {
namespace {

// Each topic pair is used both by the sender in this file and by the handler registered for it, so
// both sides change together.
const QString kMutationTopic = u"departure:mutation:request"_s;
const QString kMutationResultTopic = u"departure:mutation:result"_s;
const QString kProductTopic = u"product-departure-window:request"_s;
const QString kProductResultTopic = u"product-departure-window:result"_s;
// Content type assumed for a roster export when none is given, on both the sending and answering
// side.
const QString kXlsxType = u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s;

bool userHolds(core::WindowContext& context, const QString& code) {
    return core::hasPermission(context.store<core::SessionStore>().user(), code);
}

// Fails with status 403 so callers can tell a missing right from a local failure (status 0).
void requireCapacityRight(core::WindowContext& context) {
    if (!userHolds(context, u"tour_departure.capacity_confirm"_s))
        throw core::ApiRequestError(u"当前账号暂无确认团期容量权限"_s, 403);
}

// Works on the store in this window. Only the capacity calls check a permission here; the other
// methods forward straight to the store.
class StoreDepartureActions final : public DepartureActions {
public:
    explicit StoreDepartureActions(core::WindowContext& context) : m_context(&context) {}

    // Looked up through the context on each call rather than cached.
    DepartureStore& store() { return m_context->store<DepartureStore>(); }

    // Returns the store's task as it is, without a coroutine frame of its own.
    QCoro::Task<DepartureRecord> saveDeparture(DepartureRecord departure) override {
        return store().save(std::move(departure));
    }
    QCoro::Task<DepartureRecord> saveTourist(QString id, RosterTourist tourist,
                                             bool isNew) override {
        return store().saveTourist(std::move(id), std::move(tourist), isNew);
    }
    QCoro::Task<DepartureRecord> removeTourist(QString id, QString touristId) override {
        return store().removeTourist(std::move(id), std::move(touristId));
    }
    QCoro::Task<RosterExport> exportRoster(QString id) override {
        return store().exportRoster(std::move(id));
    }
    QCoro::Task<QJsonObject> loadFinance(QString id) override {
        return store().loadFinance(std::move(id));
    }
    QCoro::Task<DepartureRecord> markAccounted(QString id) override {
        return store().markAccounted(std::move(id));
    }
    QCoro::Task<std::pair<DepartureRecord, int>> confirmCapacity(QString id, QStringList orderIds,
                                                                 QString remark) override {
        // Delegated to a static coroutine that holds a QPointer copy, so a context destroyed
        // during the await is noticed.
        return confirm(m_context, std::move(id), std::move(orderIds), std::move(remark));
    }
    QCoro::Task<DepartureRecord> rejectCapacity(QString id, QString orderId) override {
        // The right is checked synchronously, so a missing right throws from this call before any
        // store request; the rejection carries an empty remark.
        requireCapacityRight(*m_context);
        return store().rejectCapacityOrder(std::move(id), std::move(orderId), QString());
    }

private:
    static QCoro::Task<std::pair<DepartureRecord, int>> confirm(
        QPointer<core::WindowContext> context, QString id, QStringList orderIds, QString remark) {
        requireCapacityRight(*context);
        DepartureStore& store = context->store<DepartureStore>();
        // Only the trimmed remark reaches the store.
        const int confirmed = co_await store.confirmCapacity(id, orderIds, remark.trimmed());
        // The window may have closed while the confirmation was pending; the QPointer is null
        // then.
        if (!context)
            throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
        // The departure is re-read from the store after confirming; when the store has no record
        // for the id, a default DepartureRecord is returned with the confirmed count.
        co_return std::pair{
            context->store<DepartureStore>().getByID(id).value_or(DepartureRecord()), confirmed};
    }

    QPointer<core::WindowContext> m_context;
};

// --- a departure window's side

struct MutationTexts {
    // Shown when another relay change from this object is still pending.
    QString busy;
    // Shown when the main window can't be reached or the request could not be handed over.
    QString notSent;
};

// Export and finance loading get their own wording; every other action shares the generic texts.
MutationTexts textsFor(const QString& action) {
    if (action == u"export-roster")
        return {u"团期导出正在处理中，请稍后重试"_s, u"无法提交团期导出，请检查桌面端连接后重试"_s};
    if (action == u"load-finance")
        return {u"团期经营账正在处理中，请稍后重试"_s,
                u"无法刷新团期经营账，请检查桌面端连接后重试"_s};
    return {u"团期操作正在处理中，请稍后重试"_s, u"无法提交团期操作，请检查桌面端连接后重试"_s};
}

class RelayDepartureActions final : public DepartureActions {
public:
    // The busy flag lives in a shared_ptr so the static mutate coroutine keeps it alive even if
    // this object goes away first.
    explicit RelayDepartureActions(core::WindowContext& context)
        : m_context(&context), m_state(std::make_shared<State>()) {}

    bool isBusy() const override { return m_state->busy; }

    QCoro::Task<DepartureRecord> saveDeparture(DepartureRecord departure) override {
        const QString id = departure.id;
        // The departure's own id becomes departureID, and the whole record travels under
        // "departure", which handleMutation requires to be an object.
        return departureOf(mutate(m_context, m_state, u"save-departure"_s, id,
                                  {{u"departure"_s, departure.toJson()}}));
    }
    QCoro::Task<DepartureRecord> saveTourist(QString id, RosterTourist tourist,
                                             bool isNew) override {
        return departureOf(mutate(m_context, m_state, u"save-tourist"_s, id,
                                  {{u"tourist"_s, tourist.toJson()}, {u"isNew"_s, isNew}}));
    }
    QCoro::Task<DepartureRecord> removeTourist(QString id, QString touristId) override {
        return departureOf(
            mutate(m_context, m_state, u"remove-tourist"_s, id, {{u"resourceID"_s, touristId}}));
    }
    QCoro::Task<RosterExport> exportRoster(QString id) override {
        return exportOf(mutate(m_context, m_state, u"export-roster"_s, id, {}));
    }
    QCoro::Task<QJsonObject> loadFinance(QString id) override {
        return financeOf(mutate(m_context, m_state, u"load-finance"_s, id, {}));
    }
    QCoro::Task<DepartureRecord> markAccounted(QString id) override {
        return departureOf(mutate(m_context, m_state, u"account"_s, id, {}));
    }
    QCoro::Task<std::pair<DepartureRecord, int>> confirmCapacity(QString id, QStringList orderIds,
                                                                 QString remark) override {
        return confirmedOf(
            mutate(m_context, m_state, u"confirm-capacity"_s, id,
                   {{u"orderIDs"_s, QJsonArray::fromStringList(orderIds)}, {u"remark"_s, remark}}));
    }
    QCoro::Task<DepartureRecord> rejectCapacity(QString id, QString orderId) override {
        return departureOf(
            mutate(m_context, m_state, u"reject-capacity"_s, id,
                   {{u"orderIDs"_s, QJsonArray{orderId}}, {u"remark"_s, QString()}}));
    }

private:
    struct State {
        bool busy = false;
    };

    static QCoro::Task<QJsonObject> mutate(QPointer<core::WindowContext> context,
                                           std::shared_ptr<State> state, QString action,
                                           QString departureId, QJsonObject data) {
        // The busy check comes before the connection check, so a second call while one is pending
        // always reports busy; busy is set only once both checks have passed.
        const MutationTexts texts = textsFor(action);
        if (state->busy)
            throw core::ApiRequestError(texts.busy, 0);
        if (!context || !context->events())
            throw core::ApiRequestError(texts.notSent, 0);
        state->busy = true;
        core::RelayRequest request;
        request.requestTopic = kMutationTopic;
        request.resultTopic = kMutationResultTopic;
        request.requestIdPrefix = u"departure-mutation"_s;
        // action and departureID are written after the caller's data, so they replace any
        // same-named keys in it.
        data.insert(u"action"_s, action);
        data.insert(u"departureID"_s, departureId);
        request.payload = data;
        request.timeLimit = kDepartureRelayTimeLimit;
        // Only an answer echoing this action is accepted; the action is captured by value because
        // the request outlives this frame's locals.
        request.acceptsResult = [action](const QJsonObject& result) {
            return result.value(u"action"_s).toString() == action;
        };
        request.timeoutMessage = u"主窗口未完成团期操作，请关闭后重新打开页面核对数据"_s;
        request.connectionMessage = texts.notSent;
        QJsonObject result;
        try {
            auto awaited = co_await core::requestFromMainWindow(*context, std::move(request));
            result = std::move(awaited);
        } catch (const core::RelayError& error) {
            // busy is cleared before rethrowing so a failed relay does not block later calls; a
            // closed window becomes a plain status-0 message, other relay errors pass through
            // unchanged.
            state->busy = false;
            if (error.reason() == core::RelayError::Reason::WindowClosed)
                throw core::ApiRequestError(u"团期窗口已关闭"_s, 0);
            throw;
        }
        // Cleared before the answer is inspected, so a failure reported by the main window still
        // frees the next call.
        state->busy = false;
        // A failure reported in the answer becomes an ApiRequestError, with the generic text as
        // fallback.
        if (const std::optional<QString> failure = core::relayFailure(result, u"团期操作失败"_s))
            throw core::ApiRequestError(*failure, 0);
        co_return result;
    }

    static QCoro::Task<DepartureRecord> departureOf(QCoro::Task<QJsonObject> pending) {
        const QJsonObject result = co_await std::move(pending);
        // An answer without a "departure" object counts as failure even when the relay itself
        // succeeded.
        if (!result.value(u"departure"_s).isObject())
            throw core::ApiRequestError(u"未找到已更新的团期"_s, 0);
        co_return DepartureRecord::fromJson(result.value(u"departure"_s).toObject());
    }
    static QCoro::Task<QJsonObject> financeOf(QCoro::Task<QJsonObject> pending) {
        const QJsonObject result = co_await std::move(pending);
        if (!result.value(u"finance"_s).isObject())
            throw core::ApiRequestError(u"未找到已更新的团期"_s, 0);
        co_return result.value(u"finance"_s).toObject();
    }
    static QCoro::Task<RosterExport> exportOf(QCoro::Task<QJsonObject> pending) {
        const QJsonObject result = co_await std::move(pending);
        // A missing or empty "rosterExport" object fails here; a present one must still decode to
        // at least one byte below.
        const QJsonObject file = result.value(u"rosterExport"_s).toObject();
        if (file.isEmpty())
            throw core::ApiRequestError(u"未找到已更新的团期"_s, 0);
        const QByteArray bytes =
            QByteArray::fromBase64(file.value(u"base64"_s).toString().toLatin1());
        if (bytes.isEmpty())
            throw core::ApiRequestError(u"导出文件为空，请稍后重试"_s, 0);
        // A missing contentType falls back to the xlsx type.
        co_return RosterExport{bytes, file.value(u"contentType"_s).toString(kXlsxType)};
    }
    static QCoro::Task<std::pair<DepartureRecord, int>> confirmedOf(
        QCoro::Task<QJsonObject> pending) {
        const QJsonObject result = co_await std::move(pending);
        if (!result.value(u"departure"_s).isObject())
            throw core::ApiRequestError(u"未找到已更新的团期"_s, 0);
        co_return std::pair{DepartureRecord::fromJson(result.value(u"departure"_s).toObject()),
                            result.value(u"confirmedSeats"_s).toInt()};
    }

    QPointer<core::WindowContext> m_context;
    std::shared_ptr<State> m_state;
};

// --- the main window's side

QCoro::Task<QJsonObject> handleMutation(core::RelayCall call) {
    // Runs on the main window; an ApiRequestError thrown here goes back to the sender through the
    // route's ErrorText failure form.
    QPointer<core::WindowContext> context = call.context;
    const QJsonObject& p = call.payload;
    const QString id = p.value(u"departureID"_s).toString();
    // Built on the main window's own context, so each request is carried out directly on its
    // store, with the capacity-right checks that StoreDepartureActions applies.
    StoreDepartureActions actions(*context);
    const QString& action = call.action;
    const auto withDeparture = [](const DepartureRecord& d) {
        return QJsonObject{{u"departure"_s, d.toJson()}};
    };
    // save-departure is handled before the id check because hasMutationShape lets an empty
    // departureID through, which a new departure can have.
    if (action == u"save-departure") {
        if (!p.value(u"departure"_s).isObject())
            throw core::ApiRequestError(u"团期保存参数不完整"_s, 0);
        co_return withDeparture(co_await actions.saveDeparture(
            DepartureRecord::fromJson(p.value(u"departure"_s).toObject())));
    }
    // Every other action needs a non-empty departure id.
    if (id.isEmpty())
        throw core::ApiRequestError(u"团期保存参数不完整"_s, 0);
    if (action == u"save-tourist") {
        if (!p.value(u"tourist"_s).isObject())
            throw core::ApiRequestError(u"游客保存参数不完整"_s, 0);
        co_return withDeparture(co_await actions.saveTourist(
            id, RosterTourist::fromJson(p.value(u"tourist"_s).toObject()),
            p.value(u"isNew"_s).toBool()));
    }
    if (action == u"remove-tourist") {
        const QString touristId = p.value(u"resourceID"_s).toString();
        if (touristId.isEmpty())
            throw core::ApiRequestError(u"未找到游客记录"_s, 0);
        co_return withDeparture(co_await actions.removeTourist(id, touristId));
    }
    if (action == u"export-roster") {
        const RosterExport file = co_await actions.exportRoster(id);
        // An empty file is refused here so the sender never gets an export with nothing to decode.
        if (file.content.isEmpty())
            throw core::ApiRequestError(u"导出文件为空，请稍后重试"_s, 0);
        co_return QJsonObject{
            {u"rosterExport"_s,
             QJsonObject{
                 {u"contentType"_s, file.contentType.isEmpty() ? kXlsxType : file.contentType},
                 {u"base64"_s, QString::fromLatin1(file.content.toBase64())}}}};
    }
    if (action == u"load-finance") {
        const QJsonObject finance = co_await actions.loadFinance(id);
        QJsonObject answer;
        answer.insert(u"finance"_s, finance);
        co_return answer;
    }
    if (action == u"account")
        co_return withDeparture(co_await actions.markAccounted(id));
    QStringList orderIds;
    // Non-string and empty entries are dropped, since toString gives empty text for both.
    for (const QJsonValue entry : p.value(u"orderIDs"_s).toArray()) {
        if (!entry.toString().isEmpty())
            orderIds.append(entry.toString());
    }
    if (action == u"confirm-capacity") {
        const auto [departure, confirmed] =
            co_await actions.confirmCapacity(id, orderIds, p.value(u"remark"_s).toString());
        QJsonObject answer = withDeparture(departure);
        answer.insert(u"confirmedSeats"_s, confirmed);
        co_return answer;
    }
    // Any other action falls through to a rejection of the first usable order id and fails when
    // there is none.
    if (orderIds.isEmpty())
        throw core::ApiRequestError(u"团期操作失败"_s, 0);
    co_return withDeparture(co_await actions.rejectCapacity(id, orderIds.first()));
}

// Failures are returned as success:false answers instead of thrown, and the requestId is echoed so
// askProductDepartures can match the answer.
QCoro::Task<QJsonObject> handleProductDepartures(core::RelayCall call) {
    QPointer<core::WindowContext> context = call.context;
    const QJsonObject& p = call.payload;
    const QString productId = p.value(u"productID"_s).toString();
    QJsonObject answer{{u"requestId"_s, p.value(u"requestId"_s)}};
    const auto fail = [&answer](const QString& message) {
        answer.insert(u"success"_s, false);
        answer.insert(u"message"_s, message);
        return answer;
    };
    const core::CurrentUser user = context->store<core::SessionStore>().user();
    if (call.action == u"list-departures") {
        if (!core::hasPermission(user, u"tour_departure.view"_s))
            co_return fail(u"当前账号暂无查看团期权限"_s);
        // page is at least 1 and perPage is held to 5..50, e.g. perPage 100 gives 50, 0 gives 5,
        // and a missing value gives 10.
        const int page = std::max(1, p.value(u"page"_s).toInt(1));
        const int perPage = std::clamp(p.value(u"perPage"_s).toInt(10), 5, 50);
        try {
            DepartureQuery query;
            query.append({u"product_id"_s, productId});
            query.append({u"page"_s, QString::number(page)});
            query.append({u"per_page"_s, QString::number(perPage)});
            const DeparturePage result = co_await context->store<DepartureStore>().listPage(query);
            QJsonArray list;
            for (const DepartureRecord& d : result.items)
                list.append(d.toJson());
            answer.insert(u"success"_s, true);
            answer.insert(u"message"_s, u"团期列表已加载"_s);
            answer.insert(u"departures"_s, list);
            // total is stored as a double, the form listProductDepartures reads it back in.
            answer.insert(u"total"_s, double(result.total));
            answer.insert(u"currentPage"_s, result.currentPage);
            answer.insert(u"perPage"_s, result.perPage);
        } catch (const core::ApiRequestError& error) {
            co_return fail(error.message().isEmpty() ? u"加载线路团期失败"_s : error.message());
        }
        co_return answer;
    }
    // Every action other than listing is treated as creation and needs the create right.
    if (!core::hasPermission(user, u"tour_departure.create"_s))
        co_return fail(u"当前账号暂无创建团期权限"_s);
    DepartureRecord departure = DepartureRecord::fromJson(p.value(u"departure"_s).toObject());
    // The departure's product must match the requested one, and an empty product id is refused
    // even when both sides are empty.
    if (departure.productId != productId || productId.isEmpty())
        co_return fail(u"团期所属线路不一致，无法保存"_s);
    // The id is cleared so a client-supplied id never reaches save.
    departure.id.clear();
    try {
        const DepartureRecord saved = co_await context->store<DepartureStore>().save(departure);
        answer.insert(u"success"_s, true);
        answer.insert(u"message"_s, u"团期已创建"_s);
        answer.insert(u"departure"_s, saved.toJson());
    } catch (const core::ApiRequestError& error) {
        co_return fail(error.message().isEmpty() ? u"创建团期失败"_s : error.message());
    }
    co_return answer;
}

QCoro::Task<QJsonObject> askProductDepartures(QPointer<core::WindowContext> context, QString action,
                                              QJsonObject data, std::chrono::milliseconds limit,
                                              QString fallback) {
    // Needs the window's event channel; without it the call fails before any request is built.
    if (!context || !context->events())
        throw core::ApiRequestError(u"当前窗口不支持独立团期操作"_s, 0);
    core::RelayRequest request;
    request.requestTopic = kProductTopic;
    request.resultTopic = kProductResultTopic;
    request.requestIdPrefix = u"product-departure"_s;
    // The request id is made here and placed in the payload so the result filter below can match
    // the answer by it.
    const QString requestId = core::makeRequestId(u"product-departure");
    data.insert(u"requestId"_s, requestId);
    data.insert(u"action"_s, action);
    // The sending window's label goes into the payload; hasProductRequestShape on the main window
    // requires it to equal replyTo.
    data.insert(u"sourceWindowLabel"_s, context->label());
    request.payload = data;
    request.timeLimit = limit;
    // An answer is taken only when it carries this request id and a boolean success.
    request.acceptsResult = [requestId](const QJsonObject& result) {
        return result.value(u"requestId"_s).toString() == requestId &&
               result.value(u"success"_s).isBool();
    };
    request.timeoutMessage = u"主窗口未完成团期操作，请关闭后重新打开线路页面重试"_s;
    request.connectionMessage = u"团期操作未能同步到主窗口，请关闭后重新打开线路页面重试"_s;
    const QJsonObject result = co_await core::requestFromMainWindow(*context, std::move(request));
    // A success:false answer becomes an ApiRequestError carrying its message or the caller's
    // fallback.
    if (const std::optional<QString> failure = core::relayFailure(result, fallback))
        throw core::ApiRequestError(*failure, 0);
    co_return result;
}

bool hasMutationShape(const QJsonObject& request) {
    // Only a string departureID is required, and it may be empty; each action's own fields are
    // checked in handleMutation.
    return request.value(u"departureID"_s).isString();
}

bool hasProductRequestShape(const QJsonObject& request) {
    // Product requests need string requestId and productID, and a sourceWindowLabel equal to
    // replyTo.
    return request.value(u"requestId"_s).isString() && request.value(u"productID"_s).isString() &&
           request.value(u"sourceWindowLabel"_s).toString() ==
               request.value(u"replyTo"_s).toString();
}

}  // namespace

std::unique_ptr<DepartureActions> storeDepartureActions(core::WindowContext& context) {
    return std::make_unique<StoreDepartureActions>(context);
}

std::unique_ptr<DepartureActions> relayDepartureActions(core::WindowContext& context) {
    return std::make_unique<RelayDepartureActions>(context);
}

QCoro::Task<ProductDepartureList> listProductDepartures(core::WindowContext& context,
                                                        QString productId, int page, int perPage) {
    QJsonObject data;
    data.insert(u"productID"_s, productId);
    // The page is clamped to at least 1 here; perPage is sent as given and bounded on the main
    // window.
    data.insert(u"page"_s, std::max(1, page));
    data.insert(u"perPage"_s, perPage);
    const QJsonObject result =
        co_await askProductDepartures(&context, u"list-departures"_s, data,
                                      kProductDepartureListTimeLimit, u"加载线路团期失败"_s);
    ProductDepartureList list;
    for (const QJsonValue entry : result.value(u"departures"_s).toArray())
        list.departures.append(DepartureRecord::fromJson(entry.toObject()));
    // Read as a double and cast; currentPage and perPage fall back to the requested values when
    // the answer lacks them.
    list.total = qint64(result.value(u"total"_s).toDouble());
    list.currentPage = result.value(u"currentPage"_s).toInt(page);
    list.perPage = result.value(u"perPage"_s).toInt(perPage);
    co_return list;
}

QCoro::Task<DepartureRecord> createProductDeparture(core::WindowContext& context, QString productId,
                                                    DepartureRecord departure) {
    QJsonObject data;
    data.insert(u"productID"_s, productId);
    data.insert(u"departure"_s, departure.toJson());
    const QJsonObject result = co_await askProductDepartures(
        &context, u"create-departure"_s, data, kProductDepartureCreateTimeLimit, u"创建团期失败"_s);
    // A missing "departure" in the answer yields a record built from an empty object.
    co_return DepartureRecord::fromJson(result.value(u"departure"_s).toObject());
}

void registerDepartureWindowRelays() {
    // The mutation route answers failures in the ErrorText form; the product route below uses the
    // default form, with handleProductDepartures writing its own success:false answers.
    core::registerShellRelay(
        {.requestTopic = kMutationTopic,
         .resultTopic = kMutationResultTopic,
         .actions = {u"save-departure"_s, u"save-tourist"_s, u"remove-tourist"_s,
                     u"export-roster"_s, u"load-finance"_s, u"account"_s, u"confirm-capacity"_s,
                     u"reject-capacity"_s},
         .acceptsRequest = hasMutationShape,
         .failureMessage = u"团期操作失败"_s,
         .failureForm = core::RelayRoute::FailureForm::ErrorText,
         .handler = &handleMutation});
    core::registerShellRelay({.requestTopic = kProductTopic,
                              .resultTopic = kProductResultTopic,
                              .actions = {u"list-departures"_s, u"create-departure"_s},
                              .acceptsRequest = hasProductRequestShape,
                              .failureMessage = u"团期操作失败"_s,
                              .handler = &handleProductDepartures});
}

}  // namespace xianyue::tours
