/*
 * Provides two category widgets over a GoodsGateway: a searchable remote select that pages
 * "list-categories" results into name/id options, and a workspace that lists categories in a paged
 * table and can delete one. In the workspace, the paged controller's loadRequested drives load.
 * load fills the parallel lists m_rows and m_sorts, and showRows turns them into table rows. A
 * delete action goes from rowActionTriggered through deleteRow to remove. remove asks for
 * confirmation, calls "delete-category", emits categoryDeleted and reloads. Loads are numbered so
 * that only the newest answer is applied.
 */
#include "client/goods/views/goods_category_widgets.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/goods/goods_gateway.h"
#include "client/goods/goods_store.h"
#include "client/goods/views/goods_sub_list.h"
#include "client/goods/views/goods_widgets.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::goods {
namespace {

namespace json = core::json;

// Shared by setRowActions, the actionKeys set in showRows and the rowActionTriggered handler; all
// three must agree for a click to reach deleteRow.
const QString kDelete = u"delete"_s;

// Sends page and per_page, adds the trimmed keyword only when it is not blank, and maps each
// returned row to a {name, id} option plus the total; gateway errors are not caught here and leave
// the task to its caller.
QCoro::Task<ui::RemotePage> searchCategories(GoodsGateway* gateway, QString keyword, int page,
                                             int pageSize) {
    QJsonObject query{{u"page"_s, page}, {u"per_page"_s, pageSize}};
    // A keyword of only spaces means no keyword filter, not a search for spaces.
    if (!keyword.trimmed().isEmpty())
        query.insert(u"keyword"_s, keyword.trimmed());
    const QJsonValue answer = co_await gateway->call(u"list-categories"_s, std::move(query));
    const GoodsPage found = pageFrom(answer);
    ui::RemotePage result;
    for (const QJsonObject& row : found.rows) {
        const Category category = categoryFrom(row);
        result.options.append({category.name, category.id});
    }
    result.total = int(found.total);
    co_return result;
}

}  // namespace

GoodsCategoryFilter::GoodsCategoryFilter(GoodsGateway& gateway, QWidget* parent)
    : ui::RemoteSelect(parent) {
    setObjectName(u"goodsCategoryFilter"_s);
    setPlaceholder(u"商品分类"_s);
    setAccessibleName(u"商品分类"_s);
    setPageSize(20);
    // The lambda keeps a raw pointer to the gateway, so the gateway must outlive this widget.
    GoodsGateway* source = &gateway;
    setFetch([source](QString keyword, int page, int pageSize) {
        return searchCategories(source, std::move(keyword), page, pageSize);
    });
    // A failed fetch only shows a warning; the exception itself is dropped.
    connect(this, &ui::RemoteSelect::fetchFailed, this,
            [this](std::exception_ptr) { ui::toastWarning(this, u"分类查询失败"_s); });
}

GoodsCategoryManagementWorkspace::GoodsCategoryManagementWorkspace(GoodsGateway& gateway,
                                                                   bool deleteAllowed,
                                                                   QWidget* parent)
    : QWidget(parent), m_gateway(gateway), m_deleteAllowed(deleteAllowed) {
    setObjectName(u"goodsCategoryManagement"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    QLabel* banner = noteLabel(
        u"分类仅在当前企业内使用。删除分类不会删除商品，原有商品会自动调整为未分类。"_s, this);
    banner->setStyleSheet(
        u"background: #eff6ff; color: #1e3a8a; padding: 8px 12px; "
        u"border-radius: 6px;"_s);
    layout->addWidget(banner);
    m_list =
        new GoodsSubList({{u"name"_s, u"分类名称"_s, Qt::AlignLeft, 260},
                          {u"sort"_s, u"排序"_s, Qt::AlignRight, 100},
                          {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 140}},
                         u"暂未创建商品分类"_s, {10, 20, 50}, 20, this);
    m_list->heading()->hide();
    // Both actions are registered up front; showRows gives each row just one of them depending on
    // m_deleteAllowed.
    m_list->table()->setRowActions({{kDelete, u"删除"_s, true}, {u"none"_s, u"无删除权限"_s}});
    layout->addWidget(m_list, 1);
    // Only kDelete is acted on, so the "none" placeholder does nothing even if triggered.
    connect(m_list->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) {
                if (key == kDelete)
                    deleteRow(row);
            });
    // The ticket is passed through unchanged so finishLoad can match the answer to the request
    // that asked for it.
    connect(m_list->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int pageSize, quint64 ticket) { load(page, pageSize, ticket); });
}

ui::DataTable* GoodsCategoryManagementWorkspace::table() const {
    return m_list->table();
}

void GoodsCategoryManagementWorkspace::reload() {
    m_list->controller()->reload();
}

QCoro::Task<void> GoodsCategoryManagementWorkspace::load(int page, int pageSize, quint64 ticket) {
    const QPointer<GoodsCategoryManagementWorkspace> self(this);
    // Each call bumps m_loads, and an answer is applied only if no later load started meanwhile:
    // if loads 3 and 4 overlap and 3 returns last, its sequence 3 differs from m_loads 4 and it is
    // dropped.
    const quint64 sequence = ++m_loads;
    GoodsPage found;
    QString failure;
    try {
        QJsonObject query{{u"page"_s, page}, {u"per_page"_s, pageSize}};
        auto answer = co_await m_gateway.call(u"list-categories"_s, std::move(query));
        found = pageFrom(answer);
    } catch (const core::ApiRequestError& error) {
        // A blank server message falls back to the generic text.
        failure = error.message().trimmed().isEmpty() ? u"加载商品分类失败"_s : error.message();
    }
    // The widget may be destroyed during the await, so self is checked before touching members.
    if (!self || sequence != m_loads)
        co_return;
    ui::PagedListController* controller = m_list->controller();
    if (!failure.isEmpty()) {
        // On failure the controller gets total 0 and the table is emptied rather than left showing
        // the previous page.
        controller->finishLoad(ticket, 0);
        m_rows.clear();
        showRows();
        ui::toastWarning(this, failure);
        co_return;
    }
    // An empty page beyond the total falls back to the last page (the controller asks again).
    if (!controller->finishLoad(ticket, found.total))
        co_return;
    // Both lists are rebuilt together so index i names the same category in each; a missing or
    // non-integer sort reads as 0.
    m_rows.clear();
    m_sorts.clear();
    for (const QJsonObject& row : found.rows) {
        m_rows.append(categoryFrom(row));
        m_sorts.append(json::toInteger(row.value(u"sort")).value_or(0));
    }
    showRows();
}

void GoodsCategoryManagementWorkspace::showRows() {
    QList<ui::TableRow> rows;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        ui::TableRow row;
        row.id = m_rows.at(i).id;
        // m_sorts.value(i) gives 0 when out of range; the empty third cell sits in the action
        // column.
        row.cells = {{m_rows.at(i).name}, {QString::number(m_sorts.value(i))}, {}};
        row.actionKeys = {m_deleteAllowed ? kDelete : u"none"_s};
        if (!m_deleteAllowed)
            row.disabledActions = {u"none"_s};
        row.offersAllActions = false;
        row.selectable = false;
        rows.append(row);
    }
    m_list->showRows(rows);
    Q_EMIT rowsShown();
}

// The row index is the position in m_rows, matching the order showRows built the table in;
// permission and range are rechecked here.
void GoodsCategoryManagementWorkspace::deleteRow(int row) {
    if (!m_deleteAllowed || row < 0 || row >= m_rows.size())
        return;
    remove(m_rows.at(row));
}

// The category is taken by value, so it stays valid across the awaits even if a reload clears
// m_rows.
QCoro::Task<void> GoodsCategoryManagementWorkspace::remove(Category category) {
    const QPointer<GoodsCategoryManagementWorkspace> self(this);
    RiskConfirmation risk{
        u"确认删除商品分类"_s,
        u"删除“%1”后，已归入该分类的商品会保留并调整为“未分类”。是否继续？"_s.arg(category.name),
        u"删除分类"_s, u"取消"_s, true};
    std::optional<bool> answer;
    try {
        // The gateway's confirmRisk is tried first; if it throws ApiRequestError, answer stays
        // empty and a local ConfirmBox asks instead.
        auto asked = co_await m_gateway.confirmRisk(risk);
        answer = asked;
    } catch (const core::ApiRequestError&) {
        answer.reset();
    }
    if (!self)
        co_return;
    if (!answer) {
        ui::ConfirmOptions options;
        options.title = risk.title;
        options.message = risk.message;
        options.confirmText = risk.confirmText;
        options.cancelText = risk.cancelText;
        options.danger = true;
        const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
        answer = confirmed;
    }
    // A refusal from either path stops here, as does a destroyed widget.
    if (!self || !*answer)
        co_return;
    try {
        QJsonObject payload{{u"id"_s, category.id}};
        co_await m_gateway.call(u"delete-category"_s, std::move(payload));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastWarning(this, error.message().trimmed().isEmpty() ? u"删除商品分类失败"_s
                                                                       : error.message());
        co_return;
    }
    if (!self)
        co_return;
    ui::toastSuccess(this, u"商品分类已删除"_s);
    // The signal goes out before this list reloads, so listeners can refresh in parallel.
    Q_EMIT categoryDeleted();
    m_list->controller()->reload();
}

}  // namespace xianyue::goods
