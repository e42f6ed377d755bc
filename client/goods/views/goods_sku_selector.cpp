/*
 * Offers a SKU picker that joins a paged remote search with an optional scan row. Search pages
 * come from searchSkus, which builds the query from the selector's store and availability settings
 * and caches each returned record by id, so a selection can be emitted with its full record. A
 * scan asks "list-skus" for at most two rows and lets scanOutcome decide: one match is chosen,
 * while none, a duplicate or an unsellable match becomes a warning. The store requirement, the
 * store id and the disabled flag together gate the inputs through refreshState.
 */
#include "client/goods/views/goods_sku_selector.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/goods/goods_gateway.h"
#include "client/goods/goods_rules.h"
#include "client/goods/goods_store.h"
#include "client/goods/views/goods_widgets.h"
#include "client/ui/remote_select.h"
#include "client/ui/toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::goods {
namespace {

namespace json = core::json;

// Both the SKU and its goods must be active. A SKU with stock tracking off always counts as
// sellable; a tracked one needs available above 0, a missing number counting as 0. A missing
// track_stock counts as tracked.
bool sellable(const QJsonObject& sku) {
    if (json::firstText(sku, {u"status"}) != u"active" ||
        json::firstText(sku, {u"goods_status"}) != u"active")
        return false;
    if (!json::toFlag(sku.value(u"track_stock")).value_or(true))
        return true;
    return json::toNumber(sku.value(u"available")).value_or(0) > 0;
}

QString stockText(const QJsonObject& sku) {
    if (!json::toFlag(sku.value(u"track_stock")).value_or(true))
        return u"不跟踪库存"_s;
    const std::optional<double> available = json::toNumber(sku.value(u"available"));
    return available ? u"可售 "_s + QString::number(*available) : u"库存待加载"_s;
}

// The selector is held through a QPointer and checked before building the query and again before
// caching, since it may be destroyed while the call is awaited. Gateway errors are not caught
// here; they leave through the task. The total is narrowed to int for RemotePage.
QCoro::Task<ui::RemotePage> searchSkus(QPointer<GoodsSkuSelector> selector, GoodsGateway* gateway,
                                       QString keyword, int page, int pageSize) {
    if (!selector)
        co_return ui::RemotePage();
    QJsonObject query = selector->searchQuery(keyword, page, pageSize);
    const QJsonValue answer = co_await gateway->call(u"list-skus"_s, std::move(query));
    const GoodsPage found = pageFrom(answer);
    ui::RemotePage result;
    result.total = int(found.total);
    for (const QJsonObject& sku : found.rows) {
        result.options.append(
            {skuOptionText(sku) + u" · 售价 "_s + moneyText(sku.value(u"sale_price")),
             json::firstText(sku, {u"sku_id", u"id"})});
    }
    if (selector)
        selector->keepRecords(found.rows);
    co_return result;
}

}  // namespace

// The order of checks matters: two matches report a duplicate even when one of them is sellable,
// and sellability is checked only when availableOnly is set.
ScanOutcome scanOutcome(const QList<QJsonObject>& matches, bool availableOnly) {
    if (matches.size() > 1)
        return {{}, u"条码重复，请使用商品名称或系统 SKU 人工选择"_s};
    if (matches.isEmpty())
        return {{}, u"未找到该条码或 SKU，请人工搜索核对"_s};
    if (availableOnly && !sellable(matches.first()))
        return {{}, u"该商品未上架、已停用或当前门店缺货，请人工核对"_s};
    return {matches.first(), {}};
}

QString skuOptionText(const QJsonObject& sku) {
    return QStringList{json::firstText(sku, {u"goods_name"}, u"未命名商品"_s),
                       json::firstText(sku, {u"sku_code", u"sku_id", u"id"}), stockText(sku)}
        .join(u" · "_s);
}

GoodsSkuSelector::GoodsSkuSelector(GoodsGateway& gateway, QWidget* parent)
    : QWidget(parent), m_gateway(gateway) {
    setObjectName(u"goodsSkuSelector"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_search = new ui::RemoteSelect(this);
    m_search->setAccessibleName(u"商品 SKU"_s);
    m_search->setPageSize(20);
    m_search->setPlaceholder(u"按商品名称、SKU 编码或条码搜索"_s);
    const QPointer<GoodsSkuSelector> self(this);
    GoodsGateway* source = &m_gateway;
    m_search->setFetch([self, source](QString keyword, int page, int pageSize) {
        return searchSkus(self, source, std::move(keyword), page, pageSize);
    });
    // Errors that are not ApiRequestError, or that carry a blank message, keep the generic text.
    connect(m_search, &ui::RemoteSelect::fetchFailed, this, [this](std::exception_ptr error) {
        QString message = u"查询可用 SKU 失败"_s;
        try {
            std::rethrow_exception(error);
        } catch (const core::ApiRequestError& failure) {
            if (!failure.message().trimmed().isEmpty())
                message = failure.message();
        } catch (...) {
        }
        ui::toastWarning(this, message);
    });
    connect(m_search, &ui::RemoteSelect::selectionChanged, this,
            [this](const QList<ui::SelectOption>& selected) {
                if (selected.isEmpty())
                    return;
                // The record is empty when the id was never cached, for example after a store
                // change cleared the cache, because value() then gives an empty object.
                const QJsonObject record = m_records.value(selected.first().value);
                m_selectedId = selected.first().value;
                Q_EMIT skuChosen(m_selectedId, record);
            });
    layout->addWidget(m_search);
    m_scanRow = new QWidget(this);
    auto* scanLayout = new QHBoxLayout(m_scanRow);
    scanLayout->setContentsMargins(0, 0, 0, 0);
    m_scan = new QLineEdit(m_scanRow);
    m_scan->setPlaceholderText(u"扫描条码或输入系统 SKU 后回车"_s);
    m_scan->setAccessibleName(u"扫描条码或输入系统 SKU 后回车"_s);
    m_locate = new QPushButton(u"定位"_s, m_scanRow);
    m_locate->setAccessibleName(u"定位"_s);
    scanLayout->addWidget(m_scan, 1);
    scanLayout->addWidget(m_locate);
    m_scanRow->hide();
    layout->addWidget(m_scanRow);
    m_hint = noteLabel(QString(), this);
    m_hint->hide();
    layout->addWidget(m_hint);
    connect(m_scan, &QLineEdit::returnPressed, this, &GoodsSkuSelector::scan);
    connect(m_locate, &QPushButton::clicked, this, &GoodsSkuSelector::scan);
    refreshState();
}

// Available-only adds active filters for both the SKU and its goods; otherwise available_only is
// still sent, set to false.
QJsonObject GoodsSkuSelector::searchQuery(const QString& keyword, int page, int pageSize) const {
    QJsonObject query{{u"page"_s, page}, {u"per_page"_s, pageSize}};
    if (!keyword.trimmed().isEmpty())
        query.insert(u"keyword"_s, keyword.trimmed());
    if (!m_storeId.isEmpty())
        query.insert(u"store_id"_s, m_storeId);
    if (m_availableOnly) {
        query.insert(u"status"_s, u"active"_s);
        query.insert(u"goods_status"_s, u"active"_s);
        query.insert(u"available_only"_s, true);
    } else {
        query.insert(u"available_only"_s, false);
    }
    return query;
}

void GoodsSkuSelector::keepRecords(const QList<QJsonObject>& records) {
    for (const QJsonObject& record : records)
        m_records.insert(json::firstText(record, {u"sku_id", u"id"}), record);
}

// A repeated id returns early, so the cache and selection survive; the selection itself is cleared
// only when m_resetOnStoreChange is set.
void GoodsSkuSelector::setStoreId(const QString& storeId) {
    if (storeId == m_storeId)
        return;
    m_storeId = storeId;
    // Options of another store no longer hold.
    m_records.clear();
    if (m_resetOnStoreChange) {
        m_selectedId.clear();
        m_search->clearSelection();
    }
    refreshState();
}

void GoodsSkuSelector::setRequireStore(bool require) {
    m_requireStore = require;
    refreshState();
}

void GoodsSkuSelector::setAllowScan(bool allow) {
    // This only shows or hides the row; whether its inputs are enabled still follows refreshState.
    m_scanRow->setVisible(allow);
}

void GoodsSkuSelector::setSelectedLabel(const QString& label) {
    m_selectedLabel = label;
    // An empty label shows a generic "已选商品" in the search box.
    m_search->setInitialLabel(label.isEmpty() ? u"已选商品"_s : label);
}

void GoodsSkuSelector::setDisabled(bool disabled) {
    m_disabled = disabled;
    refreshState();
}

void GoodsSkuSelector::setPlaceholder(const QString& text) {
    m_search->setPlaceholder(text);
}

void GoodsSkuSelector::refreshState() {
    const bool needsStore = m_requireStore && m_storeId.isEmpty();
    m_search->setEnabled(!m_disabled && !needsStore);
    m_scan->setEnabled(!m_disabled && !needsStore);
    m_locate->setEnabled(!m_disabled && !needsStore);
    m_hint->setText(needsStore ? u"请先选择门店"_s : QString());
    m_hint->setVisible(needsStore);
}

void GoodsSkuSelector::scan() {
    const QString code = m_scan->text().trimmed();
    // Repeats the gate of refreshState, so a direct call obeys the same rules as the disabled
    // inputs.
    if (code.isEmpty() || (m_requireStore && m_storeId.isEmpty()) || m_disabled)
        return;
    runScan(code);
}

QCoro::Task<void> GoodsSkuSelector::runScan(QString code) {
    const QPointer<GoodsSkuSelector> self(this);
    // As with loads, each scan takes a ticket; asking for two rows is enough to tell a single
    // match from a duplicate.
    const quint64 ticket = ++m_scans;
    QJsonObject query{{u"page"_s, 1}, {u"per_page"_s, 2}, {u"scan_code"_s, code}};
    if (!m_storeId.isEmpty())
        query.insert(u"store_id"_s, m_storeId);
    QList<QJsonObject> matches;
    QString failure;
    try {
        auto answer = co_await m_gateway.call(u"list-skus"_s, std::move(query));
        matches = pageFrom(answer).rows;
    } catch (const core::ApiRequestError& error) {
        failure = error.message().trimmed().isEmpty() ? u"扫码查询失败"_s : error.message();
    }
    if (!self || ticket != m_scans)
        co_return;
    if (!failure.isEmpty()) {
        ui::toastWarning(this, failure);
        Q_EMIT scanFinished(failure);
        co_return;
    }
    const ScanOutcome outcome = scanOutcome(matches, m_availableOnly);
    if (!outcome.message.isEmpty()) {
        ui::toastWarning(this, outcome.message);
        Q_EMIT scanFinished(outcome.message);
        co_return;
    }
    // An empty scanFinished message signals success; failures pass their message, which was
    // already shown as a toast.
    choose(outcome.chosen);
    m_scan->clear();
    Q_EMIT scanFinished(QString());
}

// The record is cached before skuChosen is emitted, so a later lookup by the same id finds it.
void GoodsSkuSelector::choose(const QJsonObject& sku) {
    const QString id = json::firstText(sku, {u"sku_id", u"id"});
    m_records.insert(id, sku);
    m_selectedId = id;
    m_search->setSelectedOptions({{skuOptionText(sku), id}});
    Q_EMIT skuChosen(id, sku);
}

}  // namespace xianyue::goods
