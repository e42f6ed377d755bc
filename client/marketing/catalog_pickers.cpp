/*
 * Builds the two remote pickers used by coupon forms: a multi-select of routes and a single-select
 * of a coupon batch or gift, both fed by lookupCatalog. Each picker hands QPointers to itself and
 * its window into free coroutines. Those coroutines check both pointers before and after every
 * await and throw once either is gone, so a closed window ends the fetch instead of touching
 * destroyed objects. The route picker resolves chosen ids one at a time. The catalogue picker
 * caches each record it has fetched, keyed by catalogRecordValue, so a selection can be reported
 * with its full record.
 */
#include "client/marketing/catalog_pickers.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"
#include "client/marketing/catalog_lookup.h"
#include "client/ui/toast.h"

namespace xianyue::marketing {

using namespace Qt::StringLiterals;
namespace json = core::json;

namespace {

// Throws with status 0 once either the window or the picker is gone; it is called around each
// await.
void requireWindow(const QPointer<core::WindowContext>& context, const QObject* picker) {
    if (!context || !picker)
        throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
}

// The label is product_name, else name; the value is product_id, else id.
ui::SelectOption productOption(const QJsonObject& product) {
    return {json::firstText(product, {u"product_name", u"name"}),
            json::firstText(product, {u"product_id", u"id"})};
}

QCoro::Task<ui::RemotePage> searchProducts(QPointer<core::WindowContext> context,
                                           QPointer<QObject> picker, QString keyword, int page) {
    requireWindow(context, picker);
    CatalogQuery query;
    query.kind = u"products"_s;
    query.keyword = keyword;
    query.page = page;
    const CatalogPage found = co_await lookupCatalog(*context, std::move(query));
    requireWindow(context, picker);
    ui::RemotePage result;
    for (const QJsonObject& product : found.data) {
        const ui::SelectOption option = productOption(product);
        // Products with no id at all are left out of the options.
        if (!option.value.isEmpty())
            result.options.append(option);
    }
    // found.total is 64-bit and is clamped before narrowing; for example, 3000000000 becomes
    // 2147483647.
    result.total = int(qMin<qint64>(found.total, INT_MAX));
    co_return result;
}

// Chosen routes one after another: an unreadable one is left out and shows the missing text.
QCoro::Task<QList<ui::SelectOption>> findProducts(QPointer<core::WindowContext> context,
                                                  QPointer<QObject> picker, QStringList ids) {
    QList<ui::SelectOption> found;
    for (const QString& id : ids) {
        requireWindow(context, picker);
        CatalogQuery query;
        query.kind = u"products"_s;
        query.id = id;
        // A failed lookup of one id is swallowed so that the remaining ids still load; exceptions
        // of any other type still propagate.
        try {
            const CatalogPage page = co_await lookupCatalog(*context, std::move(query));
            if (!page.data.isEmpty()) {
                ui::SelectOption option = productOption(page.data.first());
                // The option keeps the requested id rather than the one in the answer, so it
                // matches the value already chosen.
                option.value = id;
                if (!option.label.isEmpty())
                    found.append(option);
            }
        } catch (const core::ApiRequestError&) {
        }
    }
    // Checked once more so that no result is returned to a closed window or picker.
    requireWindow(context, picker);
    co_return found;
}

QCoro::Task<ui::RemotePage> searchItems(QPointer<core::WindowContext> context,
                                        QPointer<CatalogRemoteSelect> picker, QString kind,
                                        QString keyword, int page) {
    requireWindow(context, picker);
    CatalogQuery query;
    query.kind = kind;
    query.keyword = keyword;
    query.page = page;
    const CatalogPage found = co_await lookupCatalog(*context, std::move(query));
    requireWindow(context, picker);
    // Records are cached before the options are built, so record(value) can answer for every
    // option this page shows.
    picker->remember(found.data);
    ui::RemotePage result;
    for (const QJsonObject& record : found.data) {
        const QString value = catalogRecordValue(record);
        if (!value.isEmpty())
            result.options.append({json::firstText(record, {u"name"}), value});
    }
    result.total = int(qMin<qint64>(found.total, INT_MAX));
    co_return result;
}

// Returns the ApiRequestError's message when it is non-blank. A null pointer, any other exception
// type, or a blank message gives the fallback.
QString errorText(std::exception_ptr error, const QString& fallback) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const core::ApiRequestError& failure) {
        if (!failure.message().trimmed().isEmpty())
            return failure.message();
    } catch (...) {
    }
    return fallback;
}

}  // namespace

// The same key is used by remember and by the selection's value, so record() finds what was
// chosen.
QString catalogRecordValue(const QJsonObject& record) {
    return json::firstText(record, {u"batch_id", u"gift_id", u"id"});
}

ProductRemoteMultiSelect::ProductRemoteMultiSelect(core::WindowContext& context, QWidget* parent)
    : ui::RemoteSelect(parent) {
    setMultiple(true);
    setPageSize(kCatalogPageSize);
    setPlaceholder(u"搜索适用线路"_s);
    setAccessibleName(u"适用线路"_s);
    // The lambdas capture QPointers instead of this, so a fetch that runs after the picker is
    // destroyed fails in requireWindow.
    const QPointer<QObject> self(this);
    const QPointer<core::WindowContext> window(&context);
    setFetch([self, window](QString keyword, int page, int) {
        return searchProducts(window, self, std::move(keyword), page);
    });
    // One id at a time: the service reads routes by id only.
    setLookup(
        [self, window](QStringList ids) { return findProducts(window, self, std::move(ids)); }, 1);
    setLookupTexts({u"加载中…"_s, unreachableText(), unreachableText()});
    // A failed search is shown as a toast with errorText, using the route fallback text.
    connect(this, &ui::RemoteSelect::fetchFailed, this, [this](std::exception_ptr error) {
        ui::toastError(this, errorText(error, u"查询线路失败"_s));
    });
}

CatalogRemoteSelect::CatalogRemoteSelect(core::WindowContext& context, QString kind,
                                         QWidget* parent)
    : ui::RemoteSelect(parent), m_context(&context), m_kind(std::move(kind)) {
    setMultiple(false);
    setPageSize(kCatalogPageSize);
    setPlaceholder(u"搜索券包内容"_s);
    setAccessibleName(u"券包内容"_s);
    const QPointer<CatalogRemoteSelect> self(this);
    const QPointer<core::WindowContext> window(&context);
    setFetch([self, window](QString keyword, int page, int) {
        // The kind is read from the picker at each fetch, so a kind set by reset applies to later
        // searches. If the picker is gone, the empty kind is never used, because searchItems'
        // first requireWindow throws.
        return searchItems(window, self, self ? self->m_kind : QString(), std::move(keyword), page);
    });
    setLookupTexts({u"已选内容"_s, u"已选内容"_s, u"已选内容"_s});
    connect(this, &ui::RemoteSelect::fetchFailed, this, [this](std::exception_ptr error) {
        ui::toastError(this, errorText(error, u"查询内容失败"_s));
    });
    connect(this, &ui::RemoteSelect::selectionChanged, this,
            [this](const QList<ui::SelectOption>& chosen) {
                // Only the first chosen option counts. selected carries the cached record, or
                // nullopt for a value never seen in a search, such as one restored by reset.
                const QString value = chosen.isEmpty() ? QString() : chosen.first().value;
                Q_EMIT selected(value.isEmpty() ? std::nullopt : record(value));
                Q_EMIT valueChosen(value);
            });
}

void CatalogRemoteSelect::reset(const QString& kind, const QString& value,
                                const QString& initialLabel) {
    m_kind = kind;
    // The keyword is cleared before signals are blocked, so that change still signals as usual.
    setKeyword(QString());
    // Signals stay blocked for the rest of reset, so restoring a selection does not emit selected
    // or valueChosen as if the user had chosen it.
    const QSignalBlocker quiet(this);
    setInitialLabel(initialLabel.isEmpty() ? u"已选内容"_s : initialLabel);
    if (value.isEmpty())
        clearSelection();
    else
        setSelectedOptions({{initialLabel.isEmpty() ? u"已选内容"_s : initialLabel, value}});
}

std::optional<QJsonObject> CatalogRemoteSelect::record(const QString& value) const {
    const auto it = m_known.constFind(value);
    return it == m_known.constEnd() ? std::nullopt : std::optional(*it);
}

void CatalogRemoteSelect::remember(const QList<QJsonObject>& records) {
    // A later record with the same value replaces the earlier one, and records with no value all
    // share the empty key.
    for (const QJsonObject& record : records)
        m_known.insert(catalogRecordValue(record), record);
}

}  // namespace xianyue::marketing
