/*
 * Holds the client's cache of tour products and tour types and keeps it in step with the service's
 * products and files endpoints. Each request method opens an action with beginAction, keeps a
 * QPointer to the store, awaits api_, then either stops because the store is gone or updates
 * items_ or tourTypes_ and emits the matching change signal; saves and deletes also emit
 * productsChanged. Product lists carry a sequence number, so an answer for an older query, or one
 * arriving after reset, is dropped instead of overwriting newer rows. Every row kept in items_
 * passes through normalizeProductRow first.
 */
#include "client/tours/product_store.h"

#include "client/core/api/api_client.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"
#include "client/modules/module_catalogue.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace xianyue::tours {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Called after each await: if the store was destroyed while the request ran, the caller gets an
// ApiRequestError with code 0 instead of touching freed members.
void ensureAlive(const QPointer<ProductStore>& self) {
    if (!self)
        throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
}

core::RequestOptions jsonRequest(QByteArray method, const QJsonObject& body) {
    core::RequestOptions options;
    options.method = std::move(method);
    options.body = core::jsonBody(body);
    return options;
}

core::RequestOptions bare(QByteArray method) {
    core::RequestOptions options;
    options.method = std::move(method);
    return options;
}

// The list is the answer itself when it is an array, else its data or items field; anything else
// gives an empty list.
QJsonArray listIn(const QJsonValue& data) {
    if (data.isArray())
        return data.toArray();
    return json::toArray(
        json::firstPresent(data.toObject(), {u"data", u"items"}).value_or(QJsonValue()));
}

}  // namespace

// page and per_page are always sent. Other filters are trimmed and left out when blank, and tour
// type and status also when they are "all": keyword " 北京 " with status "all" adds only keyword=北京.
QList<std::pair<QString, QString>> ProductListQuery::queryItems() const {
    QList<std::pair<QString, QString>> items{{u"page"_s, QString::number(page)},
                                             {u"per_page"_s, QString::number(perPage)}};
    const auto add = [&items](const QString& key, const QString& value, bool allMeansNone) {
        const QString trimmed = value.trimmed();
        if (trimmed.isEmpty() || (allMeansNone && trimmed == u"all"))
            return;
        items.append({key, trimmed});
    };
    add(u"keyword"_s, keyword, false);
    add(u"tour_type"_s, tourType, true);
    add(u"status"_s, status, true);
    add(u"destination"_s, destination, false);
    return items;
}

// Until the first load, the list shows the tour-products module's sample rows, normalised like
// real rows.
ProductStore::ProductStore(core::WindowContext& context)
    : core::ClientStore(context.stores(), u"product"_s),
      api_(context.api()),
      items_(placeholderRows()) {}

// Without a registered tour-products module the placeholder list is empty.
QList<QJsonObject> ProductStore::placeholderRows() {
    const modules::ModuleDefinition* module = modules::findModule(u"tour-products");
    QList<QJsonObject> rows;
    if (module) {
        for (const QJsonObject& row : module->rows)
            rows.append(normalizeProductRow(row));
    }
    return rows;
}

void ProductStore::reset() {
    // Bumping the sequence makes any list load still in flight drop its answer.
    ++listSequence_;
    items_ = placeholderRows();
    tourTypes_ = defaultTourTypes();
    total_ = 0;
    currentPage_ = 1;
    pageSize_ = 20;
    loaded_ = false;
    Q_EMIT itemsChanged();
    Q_EMIT tourTypesChanged();
}

std::optional<QJsonObject> ProductStore::getByID(const QString& id) const {
    for (const QJsonObject& item : items_) {
        // An empty id never matches, even a row whose id is empty.
        if (!id.isEmpty() && item.value(u"id"_s).toString() == id)
            return item;
    }
    return std::nullopt;
}

void ProductStore::setLoading(int delta) {
    const bool was = isLoading();
    // The counter never goes below 0, and loadingChanged fires only when isLoading() itself
    // changes, not on every nested request.
    loading_ = std::max(0, loading_ + delta);
    if (was != isLoading())
        Q_EMIT loadingChanged(isLoading());
}

QCoro::Task<bool> ProductStore::loadTourProducts(ProductListQuery query) {
    auto action = beginAction();
    QPointer<ProductStore> self(this);
    // This request's number; only the latest one may write the list.
    const quint64 sequence = ++listSequence_;
    core::RequestOptions options;
    for (const auto& [key, value] : query.queryItems())
        options.query.append({key, value});
    setLoading(1);
    QJsonValue data;
    try {
        const QString path = u"products"_s;
        auto awaited = co_await api_.json(path, std::move(options));
        data = std::move(awaited);
    } catch (const core::ApiRequestError&) {
        // The loading count is released on failure too, but only a current, still-living request
        // rethrows; a stale or orphaned one reports false quietly.
        if (self)
            self->setLoading(-1);
        if (!self || self->listSequence_ != sequence)
            co_return false;
        throw;
    }
    if (!self)
        co_return false;
    setLoading(-1);
    // A newer query or a reset started meanwhile, so this answer is dropped while the count is
    // still released.
    if (listSequence_ != sequence)
        co_return false;
    QList<QJsonObject> rows;
    for (const QJsonValue entry : listIn(data)) {
        if (entry.isObject())
            rows.append(normalizeProductRow(entry.toObject()));
    }
    const QJsonObject envelope = data.toObject();
    // When the answer has no paging fields, total is the row count, the page is the one asked for,
    // and the page size is 20.
    total_ = json::toInteger(envelope.value(u"total"_s)).value_or(rows.size());
    currentPage_ = int(json::toInteger(envelope.value(u"current_page"_s)).value_or(query.page));
    pageSize_ = int(json::toInteger(envelope.value(u"per_page"_s)).value_or(20));
    items_ = std::move(rows);
    loaded_ = true;
    Q_EMIT itemsChanged();
    co_return true;
}

QCoro::Task<QList<TourType>> ProductStore::loadTourTypes() {
    auto action = beginAction();
    QPointer<ProductStore> self(this);
    const QString path = u"products/tour-types"_s;
    const QJsonValue data = co_await api_.json(path);
    ensureAlive(self);
    // The service's list replaces the defaults or any earlier list wholesale, sorted by sort and
    // then name.
    tourTypes_ = readTourTypes(listIn(data));
    Q_EMIT tourTypesChanged();
    co_return tourTypes_;
}

// A row already cached under the same id is replaced in place; a new one is put first.
QJsonObject ProductStore::upsert(const QJsonObject& raw) {
    const QJsonObject row = normalizeProductRow(raw);
    const QString id = row.value(u"id"_s).toString();
    const auto it = std::find_if(items_.begin(), items_.end(), [&id](const QJsonObject& item) {
        return item.value(u"id"_s).toString() == id;
    });
    if (it != items_.end())
        *it = row;
    else
        items_.prepend(row);
    Q_EMIT itemsChanged();
    return row;
}

QCoro::Task<QJsonObject> ProductStore::getTourProduct(QString id) {
    auto action = beginAction();
    QPointer<ProductStore> self(this);
    const QString path = u"products/"_s + id;
    const QJsonValue data = co_await api_.json(path);
    ensureAlive(self);
    // A fetched product is also cached, so the list shows the newest copy.
    co_return upsert(json::toObject(data));
}

QCoro::Task<QJsonObject> ProductStore::createTourProductAPI(QJsonObject record) {
    auto action = beginAction();
    QPointer<ProductStore> self(this);
    const QString path = u"products"_s;
    // The body is built by productPayload from the form record, not sent as the record itself.
    core::RequestOptions options = jsonRequest("POST", productPayload(record));
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    const QJsonObject row = upsert(json::toObject(data));
    Q_EMIT productsChanged();
    co_return row;
}

QCoro::Task<QJsonObject> ProductStore::updateTourProductAPI(QString id, QJsonObject record) {
    auto action = beginAction();
    QPointer<ProductStore> self(this);
    const QString path = u"products/"_s + id;
    core::RequestOptions options = jsonRequest("PUT", productPayload(record));
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    const QJsonObject row = upsert(json::toObject(data));
    Q_EMIT productsChanged();
    co_return row;
}

QCoro::Task<QJsonObject> ProductStore::createTourProductShareAPI(QString id) {
    auto action = beginAction();
    QPointer<ProductStore> self(this);
    const QString path = u"products/"_s + id + u"/share"_s;
    core::RequestOptions options = bare("POST");
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    // The share answer is laid over the cached row, answer keys winning, with id forced, so a
    // product missing from the cache becomes a row holding only the id and the answer's fields.
    QJsonObject merged = getByID(id).value_or(QJsonObject());
    merged.insert(u"id"_s, id);
    const QJsonObject answer = json::toObject(data);
    for (auto it = answer.begin(); it != answer.end(); ++it)
        merged.insert(it.key(), it.value());
    co_return upsert(merged);
}

QCoro::Task<void> ProductStore::removeTourProductAPI(QString id) {
    auto action = beginAction();
    QPointer<ProductStore> self(this);
    const QString path = u"products/"_s + id;
    core::RequestOptions options = bare("DELETE");
    co_await api_.json(path, std::move(options));
    ensureAlive(self);
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&id](const QJsonObject& item) {
                                    return item.value(u"id"_s).toString() == id;
                                }),
                 items_.end());
    // total drops by one, never below 0, even if the removed product was not among the cached
    // rows.
    total_ = std::max<qint64>(0, total_ - 1);
    Q_EMIT itemsChanged();
    Q_EMIT productsChanged();
}

QCoro::Task<TourType> ProductStore::saveTourTypeAPI(TourType type) {
    auto action = beginAction();
    QPointer<ProductStore> self(this);
    // Name and code are trimmed and a negative sort is sent as 0.
    QJsonObject body;
    body.insert(u"name"_s, type.name.trimmed());
    body.insert(u"code"_s, type.code.trimmed());
    body.insert(u"sort"_s, std::max(0, type.sort));
    const bool existing = !type.id.isEmpty();
    // An empty id creates by POST; otherwise the type is updated by PUT at its own path.
    const QString path = existing ? u"products/tour-types/"_s + type.id : u"products/tour-types"_s;
    core::RequestOptions options = jsonRequest(existing ? "PUT" : "POST", body);
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    const QJsonObject answer = json::toObject(data);
    TourType saved;
    // Each field the answer lacks falls back to what was sent, so a bare answer still yields a
    // usable type.
    saved.id = json::firstText(answer, {u"tour_type_id", u"id"}, type.id);
    saved.name = json::firstText(answer, {u"name"}, body.value(u"name"_s).toString());
    saved.code = json::firstText(answer, {u"code", u"value"}, body.value(u"code"_s).toString());
    saved.sort = int(std::max<double>(
        0,
        std::floor(json::firstNumber(answer, {u"sort"}).value_or(body.value(u"sort"_s).toInt()))));
    // The saved type replaces the one with the same id or is appended, then the list is re-sorted.
    const auto it = std::find_if(tourTypes_.begin(), tourTypes_.end(),
                                 [&saved](const TourType& t) { return t.id == saved.id; });
    if (it != tourTypes_.end())
        *it = saved;
    else
        tourTypes_.append(saved);
    sortTourTypes(tourTypes_);
    Q_EMIT tourTypesChanged();
    co_return saved;
}

QCoro::Task<void> ProductStore::removeTourTypeAPI(QString id) {
    auto action = beginAction();
    QPointer<ProductStore> self(this);
    const QString path = u"products/tour-types/"_s + id;
    core::RequestOptions options = bare("DELETE");
    co_await api_.json(path, std::move(options));
    ensureAlive(self);
    tourTypes_.erase(std::remove_if(tourTypes_.begin(), tourTypes_.end(),
                                    [&id](const TourType& t) { return t.id == id; }),
                     tourTypes_.end());
    Q_EMIT tourTypesChanged();
}

QString ProductStore::resolveMedia(const QString& address) const {
    return api_.resolveMediaAddress(address);
}

QCoro::Task<UploadedFile> ProductStore::uploadFile(QByteArray content, QString fileName,
                                                   QString mimeType) {
    auto action = beginAction();
    QPointer<ProductStore> self(this);
    core::RequestOptions options;
    options.method = "POST";
    core::FormFile file;
    file.fileName = fileName;
    file.content = std::move(content);
    // Without a MIME type, no content type is set on the file part.
    if (!mimeType.isEmpty())
        file.contentType = mimeType;
    options.body = core::MultipartForm::upload(std::move(file));
    const QString path = u"files/upload"_s;
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    // The address is read from url, file_url or preview_url; an empty or unresolvable one gives no
    // address in the result.
    const QString raw =
        json::firstText(json::toObject(data), {u"url", u"file_url", u"preview_url"});
    UploadedFile uploaded;
    if (const QString resolved = resolveMedia(raw); !resolved.isEmpty())
        uploaded.urls.append(resolved);
    co_return uploaded;
}

QCoro::Task<UploadedFile> ProductStore::uploadPdfImages(QByteArray content, QString fileName) {
    auto action = beginAction();
    QPointer<ProductStore> self(this);
    core::RequestOptions options;
    options.method = "POST";
    core::FormFile file;
    file.fileName = fileName;
    file.content = std::move(content);
    file.contentType = u"application/pdf"_s;
    options.body = core::MultipartForm::upload(std::move(file));
    const QString path = u"files/upload-pdf-images"_s;
    const QJsonValue data = co_await api_.json(path, std::move(options));
    ensureAlive(self);
    const QJsonObject answer = json::toObject(data);
    QList<std::pair<double, QString>> pages;
    for (const QJsonValue entry : json::toArray(answer.value(u"images"_s))) {
        const QJsonObject image = json::toObject(entry);
        pages.append(
            {json::firstNumber(image, {u"page"}).value_or(0), json::firstText(image, {u"url"})});
    }
    // Page images are put in page order, ties keeping the service's order, and images without a
    // page count as page 0.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList raw;
    for (const auto& page : pages)
        raw.append(page.second);
    // A plain urls list follows the page images.
    raw.append(json::toTextList(answer.value(u"urls"_s)));
    UploadedFile uploaded;
    // Addresses are trimmed and resolved; empty results and repeats are dropped: pages 2 "b" and 1
    // "a" with urls "a", "c" give a, b, c.
    for (const QString& address : raw) {
        const QString resolved = resolveMedia(address.trimmed());
        if (!resolved.isEmpty() && !uploaded.urls.contains(resolved))
            uploaded.urls.append(resolved);
    }
    co_return uploaded;
}

}  // namespace xianyue::tours
