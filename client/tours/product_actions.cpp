/*
 * Provides the two ways a tour-product editor saves its work. StoreProductActions calls the
 * ProductStore directly after permission checks. RelayProductActions, used in a separate window,
 * forwards each action to the main window and waits for its answer. The main window answers
 * through handleSubmit, which calls the same store path, and through handleUpload, which receives
 * a file in begin, chunk and complete phases before uploading it. Partial uploads are buffered in
 * a process-wide hash keyed by upload id and tied to the label of the window that started them.
 * registerProductWindowRelays must run in the main window for any relayed action to get an answer.
 */
#include "client/tours/product_actions.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/main_window_relays.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/tours/product_store.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::tours {
namespace {

// Topics shared by both sides. The window sends on the request topics and waits on the matching
// result topics.
const QString kSubmitTopic = u"tour-product-window:submit"_s;
const QString kResultTopic = u"tour-product-window:result"_s;
const QString kUploadTopic = u"tour-product-window:asset-upload"_s;
const QString kUploadResultTopic = u"tour-product-window:asset-upload-result"_s;

// True when the session user holds at least one of the codes.
bool userHolds(core::WindowContext& context, const QStringList& codes) {
    return core::hasAnyPermission(context.store<core::SessionStore>().user(), codes);
}

// Refuses with status 403 and the given message, so callers can surface the refusal like any store
// error.
void require(core::WindowContext& context, const QStringList& codes, const QString& refusal) {
    if (!userHolds(context, codes))
        throw core::ApiRequestError(refusal, 403);
}

// Called after awaits, so that work continuing after its window was closed stops with a
// cancellation message.
void ensureAlive(const QPointer<core::WindowContext>& context) {
    if (!context)
        throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
}

// Managing tour types needs either the create right or the update right.
const QStringList kTypeManagers{u"product.create"_s, u"product.update"_s};

// A non-empty productId means update, an empty one means create. The matching permission is
// checked before the store is called.
QCoro::Task<ProductSaveResult> saveThroughStore(QPointer<core::WindowContext> context,
                                                QJsonObject record, QString productId) {
    const bool existing = !productId.isEmpty();
    require(*context, {existing ? u"product.update"_s : u"product.create"_s},
            existing ? u"当前账号暂无编辑旅游线路权限"_s : u"当前账号暂无新增旅游线路权限"_s);
    ProductStore& store = context->store<ProductStore>();
    ProductSaveResult result;
    // Neither a conditional expression nor an assignment: GCC 12 loses an awaited value in both.
    QCoro::Task<QJsonObject> saving = existing ? store.updateTourProductAPI(productId, record)
                                               : store.createTourProductAPI(record);
    // Awaited through a separate task variable, in line with the existing note about the compiler.
    QJsonObject saved = co_await std::move(saving);
    result.product = std::move(saved);
    // Checked after the save, so a context that closed while saving throws, even though the store
    // call itself may already have completed.
    ensureAlive(context);
    result.message = existing ? u"线路已更新"_s : u"线路已创建"_s;
    co_return result;
}

// Used where the window can reach the ProductStore itself. It runs each action against the store
// after the same permission checks the relayed path applies.
class StoreProductActions final : public ProductActions {
public:
    explicit StoreProductActions(core::WindowContext& context) : m_context(&context) {}

    QCoro::Task<ProductSaveResult> saveProduct(QJsonObject record, QString productId) override {
        return saveThroughStore(m_context, std::move(record), std::move(productId));
    }

    // The permission check runs synchronously and throws before any task is created.
    QCoro::Task<TourType> saveTourType(TourType type) override {
        require(*m_context, kTypeManagers, u"当前账号暂无线路类型管理权限"_s);
        return m_context->store<ProductStore>().saveTourTypeAPI(std::move(type));
    }

    QCoro::Task<void> removeTourType(QString typeId) override {
        require(*m_context, kTypeManagers, u"当前账号暂无线路类型管理权限"_s);
        return m_context->store<ProductStore>().removeTourTypeAPI(std::move(typeId));
    }

    QCoro::Task<QStringList> uploadAsset(AssetKind kind, QString fileName, QString mimeType,
                                         QByteArray content) override {
        return uploadThroughStore(m_context, kind, std::move(fileName), std::move(mimeType),
                                  std::move(content));
    }

    // Static and taking a QPointer, so handleUpload can reuse it with a relay call's context. PDF
    // content goes through PDF-to-image conversion, any other kind is uploaded as a file. Either
    // way the result is the returned URLs.
    static QCoro::Task<QStringList> uploadThroughStore(QPointer<core::WindowContext> context,
                                                       AssetKind kind, QString fileName,
                                                       QString mimeType, QByteArray content) {
        ProductStore& store = context->store<ProductStore>();
        // Not a conditional expression: GCC 12 loses an awaited value inside one.
        if (kind == AssetKind::Pdf)
            co_return (co_await store.uploadPdfImages(std::move(content), fileName)).urls;
        // Image path: the MIME type is passed through unchanged.
        co_return (co_await store.uploadFile(std::move(content), fileName, mimeType)).urls;
    }

private:
    // A QPointer, so a context destroyed while a task is pending reads as null in ensureAlive.
    QPointer<core::WindowContext> m_context;
};

// --- the window's side

QString outsideHost() {
    // Message used when the window has no event channel to reach the main window.
    return u"当前窗口不支持独立保存"_s;
}

// Each submission gets its own id in the payload. acceptsResult matches only answers that echo
// that id and carry a boolean success, so concurrent submissions from one window do not take each
// other's answers.
core::RelayRequest submitRequest(const QString& action, QJsonObject data) {
    core::RelayRequest request;
    request.requestTopic = kSubmitTopic;
    request.resultTopic = kResultTopic;
    request.requestIdPrefix = u"tour-product"_s;
    // Made here, not by the relay, so the same id is both stored in the payload and captured by
    // the matcher.
    const QString submissionId = core::makeRequestId(u"tour-product");
    data.insert(u"submissionId"_s, submissionId);
    data.insert(u"action"_s, action);
    request.payload = data;
    request.timeLimit = kProductSaveTimeLimit;
    // Matches a result only when it echoes this submission's id and carries a boolean success
    // field.
    request.acceptsResult = [submissionId](const QJsonObject& result) {
        return result.value(u"submissionId"_s).toString() == submissionId &&
               result.value(u"success"_s).isBool();
    };
    request.timeoutMessage = u"主窗口未完成本次保存，请关闭后重新打开页面核对数据"_s;
    request.connectionMessage = u"操作未能同步到主窗口，请关闭后重新打开页面"_s;
    return request;
}

// Fails at once when the context has no event channel. The window's label goes into the payload so
// the main window's shape check can compare it with the reply address.
QCoro::Task<QJsonObject> submitToMain(QPointer<core::WindowContext> context, QString action,
                                      QJsonObject data, QString fallback) {
    if (!context->events())
        throw core::ApiRequestError(outsideHost(), 0);
    data.insert(u"sourceWindowLabel"_s, context->label());
    const QJsonObject result =
        co_await core::requestFromMainWindow(*context, submitRequest(action, std::move(data)));
    // An answer whose outcome is failure becomes an ApiRequestError with its message, or with the
    // fallback when it has none.
    if (const std::optional<QString> failure = core::relayFailure(result, fallback))
        throw core::ApiRequestError(*failure, 0);
    co_return result;
}

// Sends one phase of an upload and waits for the answer that echoes the same uploadId. A failed
// answer throws with its message, or with the generic upload-failed text.
QCoro::Task<QJsonObject> sendUploadPhase(QPointer<core::WindowContext> context, QString uploadId,
                                         QJsonObject data) {
    core::RelayRequest request;
    request.requestTopic = kUploadTopic;
    request.resultTopic = kUploadResultTopic;
    request.requestIdPrefix = u"tour-product-asset"_s;
    data.insert(u"uploadId"_s, uploadId);
    data.insert(u"sourceWindowLabel"_s, context->label());
    request.payload = data;
    request.timeLimit = kAssetUploadTimeLimit;
    // All phases of one upload share this uploadId, so the matcher tells them apart from other
    // uploads only by that id.
    request.acceptsResult = [uploadId](const QJsonObject& result) {
        return result.value(u"uploadId"_s).toString() == uploadId &&
               result.value(u"success"_s).isBool();
    };
    request.timeoutMessage = u"主窗口未完成本次文件上传，请关闭后重新打开页面重试"_s;
    request.connectionMessage = u"文件未能同步到主窗口，请关闭后重新打开页面重试"_s;
    const QJsonObject result = co_await core::requestFromMainWindow(*context, std::move(request));
    if (const std::optional<QString> failure = core::relayFailure(result, u"文件上传失败"_s))
        throw core::ApiRequestError(*failure, 0);
    co_return result;
}

// Used in a separate window. Every action is encoded as a relay request and carried out by the
// main window's handlers.
class RelayProductActions final : public ProductActions {
public:
    explicit RelayProductActions(core::WindowContext& context) : m_context(&context) {}

    QCoro::Task<ProductSaveResult> saveProduct(QJsonObject record, QString productId) override {
        return save(m_context, std::move(record), std::move(productId));
    }
    QCoro::Task<TourType> saveTourType(TourType type) override { return saveType(m_context, type); }
    QCoro::Task<void> removeTourType(QString typeId) override {
        return removeType(m_context, std::move(typeId));
    }
    QCoro::Task<QStringList> uploadAsset(AssetKind kind, QString fileName, QString mimeType,
                                         QByteArray content) override {
        return upload(m_context, kind, std::move(fileName), std::move(mimeType),
                      std::move(content));
    }

private:
    // The main window's answer supplies the saved product and message. Missing fields read as an
    // empty object and an empty string.
    static QCoro::Task<ProductSaveResult> save(QPointer<core::WindowContext> context,
                                               QJsonObject record, QString productId) {
        QJsonObject data;
        data.insert(u"record"_s, record);
        data.insert(u"productId"_s, productId);
        const QJsonObject result =
            co_await submitToMain(context, u"save-product"_s, data, u"保存线路失败"_s);
        ProductSaveResult saved;
        saved.product = result.value(u"product"_s).toObject();
        saved.message = result.value(u"message"_s).toString();
        co_return saved;
    }

    static QCoro::Task<TourType> saveType(QPointer<core::WindowContext> context, TourType type) {
        QJsonObject data;
        data.insert(u"tourType"_s, type.toJson());
        const QJsonObject result =
            co_await submitToMain(context, u"save-tour-type"_s, data, u"保存线路类型失败"_s);
        // Falls back to the submitted type when the answer's tourType cannot be read.
        co_return readTourType(result.value(u"tourType"_s)).value_or(type);
    }

    static QCoro::Task<void> removeType(QPointer<core::WindowContext> context, QString typeId) {
        QJsonObject data;
        data.insert(u"tourTypeId"_s, typeId);
        co_await submitToMain(context, u"remove-tour-type"_s, data, u"删除线路类型失败"_s);
    }

    // Sends a begin phase with kind, name, MIME type and byte size, then the content in order as
    // base64 chunks, then complete, whose answer carries the URLs. For example, content of two and
    // a half chunk lengths goes as chunks 0, 1 and 2.
    static QCoro::Task<QStringList> upload(QPointer<core::WindowContext> context, AssetKind kind,
                                           QString fileName, QString mimeType, QByteArray content) {
        if (!context->events())
            throw core::ApiRequestError(u"当前窗口不支持独立上传"_s, 0);
        // The generated request id has its dashes removed and gets a fixed prefix, so the upload
        // id keys both the relay matcher and the main window's pending-upload hash.
        const QString uploadId =
            u"tour-product-asset-"_s + core::makeRequestId(QStringView()).replace(u'-', QString());
        QJsonObject begin;
        begin.insert(u"phase"_s, u"begin"_s);
        begin.insert(u"kind"_s, kind == AssetKind::Pdf ? u"pdf"_s : u"image"_s);
        begin.insert(u"fileName"_s, fileName);
        begin.insert(u"mimeType"_s, mimeType);
        begin.insert(u"size"_s, double(content.size()));
        co_await sendUploadPhase(context, uploadId, begin);
        ensureAlive(context);
        int index = 0;
        // Each chunk is at most kAssetChunkBytes raw bytes before base64 encoding. Empty content
        // sends no chunks, which the main window refuses at complete.
        for (qint64 offset = 0; offset < content.size(); offset += kAssetChunkBytes, ++index) {
            const QString piece =
                QString::fromLatin1(content.mid(offset, kAssetChunkBytes).toBase64());
            QJsonObject chunk;
            chunk.insert(u"phase"_s, u"chunk"_s);
            chunk.insert(u"index"_s, index);
            chunk.insert(u"contentBase64"_s, piece);
            co_await sendUploadPhase(context, uploadId, chunk);
            // Stops between chunks if the window closed, instead of sending the rest.
            ensureAlive(context);
        }
        QJsonObject complete;
        complete.insert(u"phase"_s, u"complete"_s);
        const QJsonObject result = co_await sendUploadPhase(context, uploadId, complete);
        QStringList urls;
        // URLs are trimmed and blank ones are dropped, so the returned list can be shorter than
        // the answer's array.
        for (const QJsonValue url : result.value(u"urls"_s).toArray()) {
            if (!url.toString().trimmed().isEmpty())
                urls.append(url.toString().trimmed());
        }
        co_return urls;
    }

    QPointer<core::WindowContext> m_context;
};

// --- the main window's side

QCoro::Task<QJsonObject> handleSubmit(core::RelayCall call) {
    // Answers one relayed action. Every answer echoes submissionId, which the window's matcher
    // requires, and each ApiRequestError becomes a failure answer instead of an exception.
    QPointer<core::WindowContext> context = call.context;
    const QJsonObject& payload = call.payload;
    // Echoing the submissionId first means failure answers match the waiting window too.
    QJsonObject answer{{u"submissionId"_s, payload.value(u"submissionId"_s)}};
    // Captures answer by reference, so a failure keeps the submissionId and adds success false and
    // the message.
    const auto fail = [&answer](const QString& message) {
        answer.insert(u"success"_s, false);
        answer.insert(u"message"_s, message);
        return answer;
    };
    try {
        if (call.action == u"save-product") {
            const ProductSaveResult result =
                co_await saveThroughStore(context, payload.value(u"record"_s).toObject(),
                                          payload.value(u"productId"_s).toString());
            answer.insert(u"success"_s, true);
            answer.insert(u"message"_s, result.message);
            answer.insert(u"product"_s, result.product);
        } else if (call.action == u"save-tour-type") {
            require(*context, kTypeManagers, u"当前账号暂无线路类型管理权限"_s);
            // A type without an id gets the id "new" before readTourType sees it, and that id is
            // cleared again below. A new type therefore reaches the store with an empty id.
            const std::optional<TourType> type = readTourType([&] {
                QJsonObject raw = payload.value(u"tourType"_s).toObject();
                if (raw.value(u"id"_s).toString().isEmpty())
                    raw.insert(u"id"_s, u"new"_s);  // read as a type, sent without an id
                return raw;
            }());
            if (!type)
                co_return fail(u"保存线路类型失败"_s);
            TourType toSave = *type;
            // Only the placeholder id is cleared. A real id, even one that happens to be "new", is
            // cleared the same way.
            if (toSave.id == u"new")
                toSave.id.clear();
            const TourType saved = co_await context->store<ProductStore>().saveTourTypeAPI(toSave);
            answer.insert(u"success"_s, true);
            answer.insert(u"message"_s, u"线路类型“%1”已保存"_s.arg(saved.name));
            answer.insert(u"tourType"_s, saved.toJson());
        } else {
            // Covers the remaining registered action, removing a tour type by its id.
            require(*context, kTypeManagers, u"当前账号暂无线路类型管理权限"_s);
            co_await context->store<ProductStore>().removeTourTypeAPI(
                payload.value(u"tourTypeId"_s).toString());
            answer.insert(u"success"_s, true);
            answer.insert(u"message"_s, u"线路类型已删除"_s);
        }
    } catch (const core::ApiRequestError& error) {
        // Chooses the fallback message by action, used when the store's error message is blank.
        const QString fallback = call.action == u"save-product"     ? u"保存线路失败"_s
                                 : call.action == u"save-tour-type" ? u"保存线路类型失败"_s
                                                                    : u"删除线路类型失败"_s;
        co_return fail(error.message().trimmed().isEmpty() ? fallback : error.message());
    }
    co_return answer;
}

// Uploads the main window is receiving, by upload id. Each is dropped after its answer or after
// 300 seconds without completing.
struct PendingUpload {
    // Label of the window that sent begin. Later phases are accepted only from that same reply
    // address.
    QString sourceLabel;
    AssetKind kind = AssetKind::Image;
    QString fileName;
    QString mimeType;
    qint64 size = 0;
    // Index the next chunk must carry. Chunks out of order or repeated are refused, which also
    // drops the whole upload.
    int nextIndex = 0;
    QByteArray content;
    // Milliseconds since epoch at begin. dropExpiredUploads compares it against
    // kAssetUploadTimeLimit.
    qint64 startedAt = 0;
};

// A function-local static, so the hash is shared by every upload call in the process and created
// on first use.
QHash<QString, PendingUpload>& pendingUploads() {
    static QHash<QString, PendingUpload> uploads;
    return uploads;
}

// Runs at the start of each upload call. Entries older than the time limit are removed whatever
// phase they reached.
void dropExpiredUploads() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QHash<QString, PendingUpload>& uploads = pendingUploads();
    for (auto it = uploads.begin(); it != uploads.end();) {
        // The time limit is converted to milliseconds to compare with the epoch difference.
        if (now - it->startedAt > std::chrono::milliseconds(kAssetUploadTimeLimit).count())
            it = uploads.erase(it);
        else
            ++it;
    }
}

// Accepts only standard-alphabet base64 whose length is a multiple of 4, with at most two trailing
// "=". An empty string passes.
bool isBase64Text(const QString& text) {
    static const QRegularExpression base64(u"^[A-Za-z0-9+/]*={0,2}$"_s);
    return text.size() % 4 == 0 && base64.match(text).hasMatch();
}

// Answers one upload phase. Each answer echoes uploadId and a URL array. Any failure also removes
// the pending entry, so the window has to start again from begin.
QCoro::Task<QJsonObject> handleUpload(core::RelayCall call) {
    dropExpiredUploads();
    const QJsonObject& payload = call.payload;
    const QString uploadId = payload.value(u"uploadId"_s).toString();
    const QString phase = payload.value(u"phase"_s).toString();
    // Each answer starts with an empty URL list, which only a successful complete replaces.
    QJsonObject answer{{u"uploadId"_s, uploadId}, {u"urls"_s, QJsonArray()}};
    // Captures by reference and removes the pending upload, so after any refusal a later chunk for
    // this id is refused as unknown.
    const auto fail = [&](const QString& message) {
        pendingUploads().remove(uploadId);
        answer.insert(u"success"_s, false);
        answer.insert(u"message"_s, message);
        return answer;
    };
    // An empty uploadId is refused before any phase is looked at.
    if (uploadId.isEmpty())
        co_return fail(u"文件传输数据无效，请重新选择文件"_s);
    if (phase == u"begin") {
        const AssetKind kind =
            payload.value(u"kind"_s).toString() == u"pdf" ? AssetKind::Pdf : AssetKind::Image;
        // The declared size, checked by assetRefusal, becomes the upper bound for the bytes that
        // the chunks may add.
        const qint64 size = qint64(payload.value(u"size"_s).toDouble());
        const QString fileName = payload.value(u"fileName"_s).toString();
        if (const QString refusal = assetRefusal(kind, fileName, size); !refusal.isEmpty())
            co_return fail(refusal);
        // A begin reusing an id replaces any earlier entry under that id, with nextIndex 0 and
        // empty content.
        pendingUploads().insert(uploadId, {call.replyTo,
                                           kind,
                                           fileName,
                                           payload.value(u"mimeType"_s).toString(),
                                           size,
                                           0,
                                           {},
                                           QDateTime::currentMSecsSinceEpoch()});
        answer.insert(u"success"_s, true);
        answer.insert(u"message"_s, QString());
        co_return answer;
    }
    // Every phase after begin is looked up by id.
    const auto it = pendingUploads().find(uploadId);
    // Only the window that began an upload may continue it. An unknown id or a different reply
    // address is refused.
    if (it == pendingUploads().end() || it->sourceLabel != call.replyTo)
        co_return fail(u"文件传输数据无效，请重新选择文件"_s);
    if (phase == u"chunk") {
        const QJsonValue index = payload.value(u"index"_s);
        const QString text = payload.value(u"contentBase64"_s).toString();
        // The index must be a number equal to nextIndex, and the text at most 1 MiB of valid
        // base64.
        if (!index.isDouble() || index.toInt() != it->nextIndex || text.size() > 1024 * 1024 ||
            !isBase64Text(text))
            co_return fail(u"文件传输数据无效，请重新选择文件"_s);
        // The decoded size is computed from the text before decoding, so content never grows past
        // the declared size. For example, with 8 bytes declared and 6 received, a chunk decoding
        // to 3 bytes is refused.
        if (it->content.size() + decodedBase64Size(text) > it->size)
            co_return fail(u"文件传输大小异常，请重新选择文件"_s);
        it->content.append(QByteArray::fromBase64(text.toLatin1()));
        ++it->nextIndex;
        answer.insert(u"success"_s, true);
        answer.insert(u"message"_s, QString());
        co_return answer;
    }
    if (phase != u"complete")
        co_return fail(u"文件传输数据无效，请重新选择文件"_s);
    // Copied and removed before the awaited upload, so the entry is gone whatever the upload's
    // outcome.
    const PendingUpload upload = *it;
    pendingUploads().erase(it);
    // Refuses a complete with no chunks received, or with fewer bytes than declared at begin.
    if (upload.nextIndex == 0 || upload.content.size() < upload.size)
        co_return fail(u"文件传输不完整，请重新选择文件"_s);
    try {
        // Uses the same store path as the main window's own uploads, with the call's context.
        const QStringList urls = co_await StoreProductActions::uploadThroughStore(
            call.context, upload.kind, upload.fileName, upload.mimeType, upload.content);
        if (urls.isEmpty())
            co_return fail(u"文件上传成功，但未返回可用地址"_s);
        answer.insert(u"success"_s, true);
        answer.insert(u"message"_s,
                      upload.kind == AssetKind::Pdf ? u"PDF 已转换为图片"_s : u"图片上传成功"_s);
        answer.insert(u"urls"_s, QJsonArray::fromStringList(urls));
    } catch (const core::ApiRequestError& error) {
        co_return fail(error.message().trimmed().isEmpty() ? u"文件上传失败"_s : error.message());
    }
    co_return answer;
}

// Requires a string submissionId and a sourceWindowLabel equal to the relay's replyTo, so a
// request cannot name a window other than the one the answer goes to.
bool hasSubmissionShape(const QJsonObject& request) {
    return request.value(u"submissionId"_s).isString() &&
           request.value(u"sourceWindowLabel"_s).toString() ==
               request.value(u"replyTo"_s).toString();
}

// Same label rule as submissions, plus a string uploadId and one of the three known phases.
bool hasUploadShape(const QJsonObject& request) {
    static const QStringList phases{u"begin"_s, u"chunk"_s, u"complete"_s};
    return request.value(u"uploadId"_s).isString() &&
           phases.contains(request.value(u"phase"_s).toString()) &&
           request.value(u"sourceWindowLabel"_s).toString() ==
               request.value(u"replyTo"_s).toString();
}

}  // namespace

// Counts trailing "=" and subtracts them from three quarters of the length. "QUJD" gives 3 bytes
// and "QUI=" gives 4 * 3 / 4 - 1 = 2.
qint64 decodedBase64Size(const QString& base64) {
    qint64 padding = 0;
    for (qsizetype i = base64.size() - 1; i >= 0 && base64[i] == u'='; --i)
        ++padding;
    // The multiplication is done in qint64, so a large text length cannot overflow int.
    return qint64(base64.size()) * 3 / 4 - padding;
}

// Returns an empty string when the asset is allowed, otherwise the refusal to show. Sizes of zero
// or less are refused, and suffixes are compared in lower case.
QString assetRefusal(AssetKind kind, const QString& fileName, qint64 size) {
    const QString name = fileName.toLower();
    if (kind == AssetKind::Pdf) {
        if (size <= 0 || size > kMaxPdfAssetBytes || !name.endsWith(u".pdf"_s))
            return u"仅支持不超过 50MB 的 PDF 文件"_s;
        return {};
    }
    static const QStringList suffixes{u".jpg"_s, u".jpeg"_s, u".jfif"_s, u".png"_s,
                                      u".gif"_s, u".webp"_s, u".bmp"_s};
    // The image name must end in one of the listed suffixes. An upper-case name passes because it
    // was lower-cased above.
    const bool named = std::any_of(suffixes.begin(), suffixes.end(),
                                   [&name](const QString& s) { return name.endsWith(s); });
    if (size <= 0 || size > kMaxImageAssetBytes || !named)
        return u"仅支持不超过 5MB 的描述图片"_s;
    return {};
}

// For a window that saves directly through the store.
std::unique_ptr<ProductActions> storeProductActions(core::WindowContext& context) {
    return std::make_unique<StoreProductActions>(context);
}

// For a separate window, whose actions are carried out by the main window.
std::unique_ptr<ProductActions> relayProductActions(core::WindowContext& context) {
    return std::make_unique<RelayProductActions>(context);
}

// Registers the two main-window handlers. Submissions are limited to the three listed actions, and
// both handlers check the request shape before running.
void registerProductWindowRelays() {
    core::registerShellRelay(
        {.requestTopic = kSubmitTopic,
         .resultTopic = kResultTopic,
         .actions = {u"save-product"_s, u"save-tour-type"_s, u"remove-tour-type"_s},
         .acceptsRequest = hasSubmissionShape,
         .failureMessage = u"保存线路失败"_s,
         .handler = &handleSubmit});
    core::registerShellRelay({.requestTopic = kUploadTopic,
                              .resultTopic = kUploadResultTopic,
                              .acceptsRequest = hasUploadShape,
                              .failureMessage = u"文件上传失败"_s,
                              .handler = &handleUpload});
}

}  // namespace xianyue::tours
