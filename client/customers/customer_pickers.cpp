/*
 * Provides customer pickers built on RemoteSelect. The fetch callback searches by keyword one page
 * at a time, and the lookup callback resolves chosen ids; both go through lookupCustomers. Each
 * answer's records are cached in the picker by id, so a change of selection can be turned back
 * into full CustomerRecord values for customersChosen. The single picker narrows that further to
 * one id and record in customerChosen. The coroutines check before and after each await that both
 * the window context and the picker still exist.
 */
#include "client/customers/customer_pickers.h"

#include "client/core/api/api_error.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_lookup.h"
#include "client/ui/toast.h"

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

// Records with an empty customer id are dropped, since the id is the option's value.
QList<ui::SelectOption> optionsOf(const QList<CustomerRecord>& customers) {
    QList<ui::SelectOption> options;
    for (const CustomerRecord& customer : customers) {
        if (!customer.customerId.isEmpty())
            options.append({customerOptionLabel(customer), customer.customerId});
    }
    return options;
}

// Either weak pointer may be null once the window or picker has closed; that cancellation is
// thrown as an ApiRequestError with status 0.
void requireWindow(const QPointer<core::WindowContext>& context,
                   const QPointer<CustomerPickerBase>& picker) {
    if (!context || !picker)
        throw core::ApiRequestError(u"窗口已关闭，操作已取消"_s, 0);
}

QCoro::Task<ui::RemotePage> searchCustomers(QPointer<core::WindowContext> context,
                                            QPointer<CustomerPickerBase> picker, QString keyword,
                                            int page, QString excludedId) {
    requireWindow(context, picker);
    CustomerLookupQuery query;
    query.keyword = keyword;
    query.page = page;
    // An empty excluded id adds no filter at all.
    if (!excludedId.isEmpty())
        query.excludedCustomerIds = {excludedId};
    const CustomerPage found = co_await lookupCustomers(*context, std::move(query));
    // Checked again after the await because the picker may have been destroyed while the lookup
    // ran; only after this check is picker dereferenced.
    requireWindow(context, picker);
    picker->remember(found.rows);
    // The total is capped at INT_MAX before narrowing, so a total of 3000000000 is reported as
    // 2147483647.
    co_return ui::RemotePage{optionsOf(found.rows), int(qMin<qint64>(found.total, INT_MAX))};
}

QCoro::Task<QList<ui::SelectOption>> findCustomers(QPointer<core::WindowContext> context,
                                                   QPointer<CustomerPickerBase> picker,
                                                   QStringList ids) {
    requireWindow(context, picker);
    CustomerLookupQuery query;
    // Looks up by id only, with no keyword and page 1.
    query.customerIds = ids;
    const CustomerPage found = co_await lookupCustomers(*context, std::move(query));
    requireWindow(context, picker);
    picker->remember(found.rows);
    co_return optionsOf(found.rows);
}

// Rethrows the stored exception to inspect its type. An ApiRequestError with a non-blank message
// yields that message; a null pointer, any other exception or a blank message yields fallback.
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

QString customerOptionLabel(const CustomerRecord& customer) {
    if (customer.phone.isEmpty())
        return customer.customerName;
    // For example, name "A" with phone "1" gives "A（1）" with full-width brackets.
    return customer.customerName + u"（"_s + customer.phone + u"）"_s;
}

CustomerPickerBase::CustomerPickerBase(core::WindowContext& context, bool multiple, QWidget* parent)
    : ui::RemoteSelect(parent), context_(&context) {
    setMultiple(multiple);
    setPageSize(kLookupPageSize);
    setPlaceholder(u"输入客户姓名或电话搜索"_s);
    setAccessibleName(u"客户"_s);
    const QPointer<CustomerPickerBase> self(this);
    const QPointer<core::WindowContext> window(&context);
    // Both pointers are weak, so a callback that runs after destruction reaches requireWindow,
    // which throws, instead of touching a dangling object. excludedId_ is read on each call, so a
    // change applies to the next fetch. The third argument, the page size, is ignored because the
    // query always uses kLookupPageSize.
    setFetch([self, window](QString keyword, int page, int) {
        return searchCustomers(window, self, std::move(keyword), page,
                               self ? self->excludedId_ : QString());
    });
    // Ids to resolve are handed over in groups of kLookupPageSize.
    setLookup(
        [self, window](QStringList ids) { return findCustomers(window, self, std::move(ids)); },
        kLookupPageSize);
    setLookupTexts({u"加载中…"_s, u"客户已不可访问"_s, u"客户加载失败"_s});
    connect(this, &ui::RemoteSelect::selectionChanged, this,
            &CustomerPickerBase::onSelectionChanged);
    connect(this, &ui::RemoteSelect::fetchFailed, this,
            [this](std::exception_ptr error) { onFailure(error, u"查询客户失败"_s); });
    connect(this, &ui::RemoteSelect::lookupFailed, this, [this](std::exception_ptr) {
        ui::toastError(this, isMultiple() ? u"加载已选客户失败"_s : u"加载所选客户失败"_s);
    });
}

void CustomerPickerBase::setExcludedId(const QString& customerId) {
    // Setting the same id again does nothing; otherwise the keyword is cleared, and page 1 is
    // reloaded only while the popup is open.
    if (customerId == excludedId_)
        return;
    excludedId_ = customerId;
    setKeyword(QString());
    if (popup()->isVisible())
        requestPage(1);
}

std::optional<CustomerRecord> CustomerPickerBase::customer(const QString& customerId) const {
    const auto it = known_.constFind(customerId);
    return it == known_.constEnd() ? std::nullopt : std::optional(*it);
}

// A later record for the same id replaces the earlier one, so the cache holds the newest data
// returned.
void CustomerPickerBase::remember(const QList<CustomerRecord>& customers) {
    for (const CustomerRecord& customer : customers)
        known_.insert(customer.customerId, customer);
}

// Selected ids never returned by a search or lookup have no cached record and are left out, so the
// emitted list can be shorter than the selection.
void CustomerPickerBase::onSelectionChanged(const QList<ui::SelectOption>& selected) {
    QList<CustomerRecord> customers;
    for (const ui::SelectOption& option : selected) {
        if (const std::optional<CustomerRecord> found = customer(option.value))
            customers.append(*found);
    }
    Q_EMIT customersChosen(customers);
}

void CustomerPickerBase::onFailure(std::exception_ptr error, const QString& fallback) {
    ui::toastError(this, errorText(error, fallback));
}

CustomerRemoteSelect::CustomerRemoteSelect(core::WindowContext& context, QWidget* parent)
    : CustomerPickerBase(context, false, parent) {
    // Reads the current value rather than the signal's list. A cleared choice yields an empty id
    // with nullopt, and a chosen id without a cached record yields the id with nullopt.
    connect(this, &CustomerPickerBase::customersChosen, this, [this] {
        const QString id = value();
        Q_EMIT customerChosen(id, id.isEmpty() ? std::nullopt : customer(id));
    });
}

CustomerRemoteMultiSelect::CustomerRemoteMultiSelect(core::WindowContext& context, QWidget* parent)
    : CustomerPickerBase(context, true, parent) {}

}  // namespace xianyue::customers
