/*
 * Wraps the approval endpoints as coroutines for the window. Each call builds its request with the
 * office_api helpers, awaits the window's API client and turns the JSON answer into approval types
 * or records. The one piece of state is the list of types from the last loadTypes. typeById reads
 * it, and completeTypeCodes uses it to fill in type codes that the list, detail and exportList
 * answers leave empty, so those codes appear only once loadTypes has run.
 */
#include "client/office/approval_store.h"

#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"
#include "client/office/office_api.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace xianyue::office {
namespace json = core::json;

namespace {

// Coroutines call this right after an await. If the store was destroyed while waiting, the
// QPointer is null and the call ends with an ApiRequestError of code 0 instead of touching freed
// members.
void ensureAlive(const QPointer<ApprovalStore>& self) {
    if (!self)
        throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
}

}  // namespace

ApprovalStore::ApprovalStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"approval"_s), m_context(context) {}

// After this, typeById returns nullptr and completeTypeCodes fills nothing until loadTypes runs
// again.
void ApprovalStore::reset() {
    m_types.clear();
    Q_EMIT typesChanged();
}

// Linear search by id. The pointer points into m_types, so it dangles once reset or loadTypes
// replaces that list.
const ApprovalType* ApprovalStore::typeById(const QString& id) const {
    for (const ApprovalType& type : m_types) {
        if (type.id == id)
            return &type;
    }
    return nullptr;
}

// Only records with an empty typeCode change, and only when their typeId is among the loaded
// types. A record with typeId "7" and no code takes type "7"'s code; with no types loaded it keeps
// an empty code.
void ApprovalStore::completeTypeCodes(QList<ApprovalRecord>& records) const {
    for (ApprovalRecord& record : records) {
        if (record.typeCode.isEmpty()) {
            if (const ApprovalType* type = typeById(record.typeId))
                record.typeCode = type->code;
        }
    }
}

QCoro::Task<QList<ApprovalType>> ApprovalStore::loadTypes() {
    // The action object lives until the coroutine returns or throws, across its await.
    auto action = beginAction();
    const QPointer<ApprovalStore> self(this);
    const QJsonValue answer = co_await m_context.api().json(u"approval-types"_s);
    ensureAlive(self);
    // The service may answer with a bare array or with an object whose data field holds the array.
    const QJsonValue list = answer.isArray() ? answer : answer.toObject().value(u"data"_s);
    m_types = approvalTypesFromService(list);
    Q_EMIT typesChanged();
    // A copy: handing the member itself to co_return would move it out of the store.
    QList<ApprovalType> loaded = m_types;
    co_return loaded;
}

QCoro::Task<void> ApprovalStore::saveType(ApprovalType type) {
    auto action = beginAction();
    // The name is sent trimmed and the code normalised, whatever the caller typed.
    const QJsonObject body{{u"name"_s, type.name.trimmed()},
                           {u"code"_s, normalisedApprovalTypeCode(type.code)},
                           {u"sort"_s, type.sort},
                           {u"is_enabled"_s, type.enabled}};
    // An empty id means a new type, which is POSTed to the collection; otherwise the same body is
    // PUT to approval-types/<id>.
    if (type.id.isEmpty()) {
        co_await m_context.api().json(u"approval-types"_s, sendJson("POST", body));
    } else {
        const QString path = core::apiPath({u"approval-types", type.id});
        co_await m_context.api().json(path, sendJson("PUT", body));
    }
}

QCoro::Task<void> ApprovalStore::setTypeEnabled(QString id, bool enabled) {
    auto action = beginAction();
    const QString path = core::apiPath({u"approval-types", id});
    const QJsonObject body{{u"is_enabled"_s, enabled}};
    co_await m_context.api().json(path, sendJson("PUT", body));
}

QCoro::Task<void> ApprovalStore::removeType(QString id) {
    auto action = beginAction();
    const QString path = core::apiPath({u"approval-types", id});
    co_await m_context.api().json(path, bareRequest("DELETE"));
}

QCoro::Task<ApprovalPage> ApprovalStore::list(ApprovalListQuery query) {
    auto action = beginAction();
    const QPointer<ApprovalStore> self(this);
    const QJsonValue answer =
        co_await m_context.api().json(u"approval-requests"_s, getWith(query.items(true)));
    ensureAlive(self);
    // total is the service's total when it gives one, else the row count.
    const PageAnswer page = pageOf(answer);
    ApprovalPage result{approvalsFromService(page.rows), page.total};
    completeTypeCodes(result.records);
    co_return result;
}

QCoro::Task<ApprovalStatistics> ApprovalStore::statistics() {
    auto action = beginAction();
    const QJsonValue answer = co_await m_context.api().json(u"approval-requests/statistics"_s);
    co_return approvalStatisticsFromService(json::toObject(answer));
}

QCoro::Task<ApprovalRecord> ApprovalStore::detail(QString id) {
    auto action = beginAction();
    const QPointer<ApprovalStore> self(this);
    const QString path = core::apiPath({u"approval-requests", id});
    const QJsonValue answer = co_await m_context.api().json(path);
    ensureAlive(self);
    auto record = approvalFromService(json::toObject(answer));
    // An answer that cannot be read as a record is reported as not found, with code 404.
    if (!record)
        throw core::ApiRequestError(u"未找到审批记录"_s, 404);
    // Wrapped in a one-element list so the same completeTypeCodes fills its type code.
    QList<ApprovalRecord> one{*record};
    completeTypeCodes(one);
    co_return one.first();
}

QCoro::Task<QList<ApprovalRecord>> ApprovalStore::exportList(ApprovalListQuery query) {
    auto action = beginAction();
    const QPointer<ApprovalStore> self(this);
    const QJsonValue answer =
        co_await m_context.api().json(u"approval-requests/export"_s, getWith(query.items(false)));
    ensureAlive(self);
    QList<ApprovalRecord> records =
        approvalsFromService(answer.isArray() ? answer : answer.toObject().value(u"data"_s));
    completeTypeCodes(records);
    co_return records;
}

QCoro::Task<std::optional<ApprovalRecord>> ApprovalStore::create(QJsonObject body) {
    auto action = beginAction();
    const QJsonValue answer =
        co_await m_context.api().json(u"approval-requests"_s, sendJson("POST", body));
    // Empty when the answer cannot be read as a record.
    co_return approvalFromService(json::toObject(answer));
}

QCoro::Task<void> ApprovalStore::approve(QString id, QString remark) {
    auto action = beginAction();
    const QString path = core::apiPath({u"approval-requests", id, u"approve"});
    // The remark is sent even when empty, as an empty string.
    const QJsonObject body{{u"remark"_s, remark}};
    co_await m_context.api().json(path, sendJson("POST", body));
}

QCoro::Task<void> ApprovalStore::reject(QString id, QString remark) {
    auto action = beginAction();
    const QString path = core::apiPath({u"approval-requests", id, u"reject"});
    const QJsonObject body{{u"remark"_s, remark}};
    co_await m_context.api().json(path, sendJson("POST", body));
}

QCoro::Task<void> ApprovalStore::withdraw(QString id) {
    auto action = beginAction();
    const QString path = core::apiPath({u"approval-requests", id, u"withdraw"});
    co_await m_context.api().json(path, bareRequest("PUT"));
}

QCoro::Task<QString> ApprovalStore::uploadAttachment(QString fileName, QByteArray content,
                                                     QString contentType) {
    auto action = beginAction();
    core::FormFile file;
    file.fileName = fileName;
    file.content = std::move(content);
    // An empty contentType leaves the FormFile's own default in place.
    if (!contentType.isEmpty())
        file.contentType = contentType;
    core::RequestOptions options;
    options.method = "POST";
    options.body = core::MultipartForm::upload(std::move(file));
    const QJsonValue answer = co_await m_context.api().json(u"files/upload"_s, std::move(options));
    // The address is taken from the first of url, file_url and preview_url that json::firstText
    // finds.
    const QString address =
        json::firstText(json::toObject(answer), {u"url", u"file_url", u"preview_url"});
    // An answer without a usable address fails the upload with code 0 rather than returning an
    // empty address.
    if (address.isEmpty())
        throw core::ApiRequestError(u"附件上传返回不完整"_s, 0);
    co_return address;
}

QString ApprovalStore::resolveAttachment(const QString& address) const {
    return m_context.api().resolveMediaAddress(address);
}

}  // namespace xianyue::office
