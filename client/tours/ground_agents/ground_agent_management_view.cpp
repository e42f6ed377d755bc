/*
 * Shows the supplier list page: every supplier is loaded once from GroundAgentStore, then
 * filtered, paged and rendered locally. PagedListController emits loadRequested with a ticket;
 * showPage answers it by filtering the store's items, reporting the count through finishLoad, and
 * slicing the current page into m_rows, which the row actions and the CSV export both read.
 * Session permissions decide whether the list is built at all and which actions each row offers,
 * and they are checked again when an action or the create button runs. The store's itemsChanged
 * makes the controller reload, so saves and deletions made elsewhere show on the current page.
 */
#include "client/tours/ground_agents/ground_agent_management_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/modules/export/export_saver.h"
#include "client/tours/ground_agents/ground_agent_store.h"
#include "client/tours/ground_agents/ground_agent_windows.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::ground_agents {
namespace {

// Action keys shared by setRowActions, the per-row allowed list in showPage and the dispatch in
// runRowAction.
const QString kDetail = u"detail"_s;
const QString kEdit = u"edit"_s;
const QString kDelete = u"delete"_s;

QString dash(const QString& text) {
    return text.isEmpty() ? u"-"_s : text;
}

// An empty part matches everything, so an unset text filter lets every row through; the match is
// case-sensitive, which is why filtered() lowercases the keyword and its haystack itself.
bool contains(const QString& value, const QString& part) {
    return part.isEmpty() || value.contains(part);
}

}  // namespace

GroundAgentManagementView::GroundAgentManagementView(core::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_store(context.store<GroundAgentStore>()) {
    setObjectName(u"groundAgentManagement"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The list is built only if the user holds at least one of view, update or delete; otherwise
    // the constructor returns after adding a notice, before any list, filter or load is set up.
    if (!userMay(u"ground_agent.view"_s) && !userMay(u"ground_agent.update"_s) &&
        !userMay(u"ground_agent.delete"_s)) {
        auto* denied = new QLabel(u"当前账号暂无查看供应商权限。"_s, this);
        denied->setAlignment(Qt::AlignCenter);
        layout->addWidget(denied);
        return;
    }
    m_frame = new ui::ListPageFrame(
        u"供应商管理"_s, u"管理地接社、酒店、餐饮、景区、交通和导游供应商档案。"_s, this);
    layout->addWidget(m_frame);

    QPushButton* exporting = m_frame->header()->addAction(u"导出"_s);
    QPushButton* create = m_frame->header()->addAction(u"添加供应商"_s, u"primary"_s);
    for (QPushButton* button : {exporting, create}) {
        button->setAccessibleName(button->text());
        // Buttons are kept by their text.
        m_buttons.insert(button->text(), button);
    }
    connect(exporting, &QPushButton::clicked, this, [this] { exportPage(); });
    // The create permission is checked at click time; an empty id opens the form for a new
    // supplier.
    connect(create, &QPushButton::clicked, this, [this] {
        if (!userMay(u"ground_agent.create"_s)) {
            ui::toastWarning(this, u"暂无添加供应商权限"_s);
            return;
        }
        openGroundAgentForm(this, m_context, QString());
    });

    auto* search = views::makeButton(this, u"搜索"_s, u"primary"_s);
    auto* reset = views::makeButton(this, u"重置"_s);
    m_frame->addTabRowWidget(search);
    m_frame->addTabRowWidget(reset);
    m_buttons.insert(u"搜索"_s, search);
    m_buttons.insert(u"重置"_s, reset);
    // Search restarts the controller, which asks for a fresh page; reset clears the filters first.
    connect(search, &QPushButton::clicked, this, [this] { m_frame->controller()->restart(); });
    connect(reset, &QPushButton::clicked, this, [this] {
        m_frame->filterBar()->clearValues();
        m_frame->controller()->restart();
    });
    buildFilters();

    m_frame->setListHeading(u"供应商档案列表"_s, QString());
    m_frame->setEmptyText(u"暂无供应商档案数据"_s);
    m_frame->model()->setColumns(
        {{u"index"_s, u"序号"_s, Qt::AlignRight, 64},
         {u"name"_s, u"供应商名称"_s, Qt::AlignLeft, 200},
         {u"type"_s, u"类型"_s, Qt::AlignLeft, 84},
         {u"contact"_s, u"联系人"_s, Qt::AlignLeft, 90},
         {u"phone"_s, u"联系电话"_s, Qt::AlignLeft, 130},
         {u"region"_s, u"地区"_s, Qt::AlignLeft, 130},
         {u"cooperation"_s, u"合作类型"_s, Qt::AlignLeft, 100},
         {u"contract"_s, u"合同期"_s, Qt::AlignLeft, 190},
         {u"rating"_s, u"评分"_s, Qt::AlignRight, 64},
         {u"status"_s, u"状态"_s, Qt::AlignLeft, 84},
         {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 150}});
    ui::applyColumnLayout(*m_frame->table(), m_frame->model()->columns());
    m_frame->table()->setStateKey(u"tour-ground-agents"_s);
    m_frame->table()->setRowActions(
        {{kDetail, u"详情"_s}, {kEdit, u"编辑"_s}, {kDelete, u"删除"_s, true}});
    // The row index is bounds-checked against m_rows before use.
    connect(m_frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) {
                if (row >= 0 && row < m_rows.size())
                    runRowAction(key, m_rows[row]);
            });
    connect(m_frame, &ui::ListPageFrame::rowOpenRequested, this, [this](int row) {
        if (row >= 0 && row < m_rows.size())
            runRowAction(kDetail, m_rows[row]);
    });

    ui::PagedListController* list = m_frame->controller();
    list->setPageSizes({10, 20, 50});
    list->setInitialPageSize(20);
    // Page and size arguments are ignored; showPage reads both from the controller itself.
    connect(list, &ui::PagedListController::loadRequested, this,
            [this](int, int, quint64 ticket) { showPage(ticket); });
    // Any filter change restarts paging at once, so the search button is not needed for a new
    // result.
    connect(m_frame->filterBar(), &ui::FilterBar::valueChanged, list,
            [list](const QString&, const QString&) { list->restart(); });
    // A save or a deletion anywhere in this window shows at once, on the page it left.
    connect(&m_store, &GroundAgentStore::itemsChanged, list, &ui::PagedListController::reload);
    // Started without awaiting: the first load runs in the background and restarts the controller
    // when it finishes.
    reload();
}

bool GroundAgentManagementView::userMay(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

// Type choices are "全部" followed by every known supplier type; clearValues afterwards puts each
// filter at its default.
void GroundAgentManagementView::buildFilters() {
    QList<ui::SelectOption> types{{u"全部"_s, u"all"_s}};
    for (const QString& code : supplierTypeCodes())
        types.append({supplierTypeLabel(code), code});
    m_frame->filterBar()->setFilters(
        {{u"keyword"_s, u"供应商名称"_s, ui::FilterKind::Keyword, u"请输入供应商名称"_s},
         {u"supplier_type"_s, u"供应商类型"_s, ui::FilterKind::Select, u"全部"_s, types, true,
          u"all"_s},
         {u"contact_person"_s, u"联系人"_s, ui::FilterKind::Keyword, u"请输入联系人"_s},
         {u"contact_phone"_s, u"联系电话"_s, ui::FilterKind::Keyword, u"请输入联系电话"_s},
         {u"region"_s, u"地区"_s, ui::FilterKind::Keyword, u"请输入省/市/区关键词"_s},
         {u"status"_s,
          u"状态"_s,
          ui::FilterKind::Select,
          u"全部"_s,
          {{u"全部"_s, u"all"_s}, {u"活跃"_s, u"active"_s}, {u"非活跃"_s, u"inactive"_s}},
          true,
          u"all"_s},
         {u"cooperation_type"_s,
          u"合作类型"_s,
          ui::FilterKind::Select,
          u"全部"_s,
          {{u"全部"_s, u"all"_s},
           {u"独家合作"_s, u"exclusive"_s},
           {u"非独家合作"_s, u"non-exclusive"_s}},
          true,
          u"all"_s}});
    m_frame->filterBar()->clearValues();
}

// The keyword is lowercased and matched as a substring of name, contact, phone and region joined
// with spaces and lowercased, so "zhang" matches a contact "Zhang San". Contact, phone and region
// filters match their own field case-sensitively, and the select filters must equal the value
// exactly unless they are empty or "all".
QList<GroundAgent> GroundAgentManagementView::filtered() const {
    const ui::FilterBar* bar = m_frame->filterBar();
    const QString keyword = bar->value(u"keyword"_s).trimmed().toLower();
    const QString type = bar->value(u"supplier_type"_s);
    const QString contact = bar->value(u"contact_person"_s).trimmed();
    const QString phone = bar->value(u"contact_phone"_s).trimmed();
    const QString region = bar->value(u"region"_s).trimmed();
    const QString status = bar->value(u"status"_s);
    const QString cooperation = bar->value(u"cooperation_type"_s);
    const auto chosen = [](const QString& filter, const QString& value) {
        return filter.isEmpty() || filter == u"all" || filter == value;
    };
    QList<GroundAgent> rows;
    for (const GroundAgent& agent : m_store.items()) {
        const QString haystack =
            QStringList{agent.name, agent.contactPerson, agent.contactPhone, agent.region}
                .join(u' ')
                .toLower();
        if (contains(haystack, keyword) && chosen(type, agent.supplierType) &&
            contains(agent.contactPerson, contact) && contains(agent.contactPhone, phone) &&
            contains(agent.region, region) && chosen(status, agent.status) &&
            chosen(cooperation, agent.cooperationType))
            rows.append(agent);
    }
    return rows;
}

// Loads with empty parameters; the QPointer guards every use of the view after the await, since
// the page may close meanwhile. On failure a toast shows and m_loaded is not set by this call.
QCoro::Task<void> GroundAgentManagementView::reload() {
    QPointer<GroundAgentManagementView> self(this);
    try {
        QList<std::pair<QString, QString>> everything;
        co_await m_store.load(everything, true);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this,
                           error.message().isEmpty() ? u"加载供应商列表失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    m_loaded = true;
    m_frame->controller()->restart();
}

void GroundAgentManagementView::showPage(quint64 ticket) {
    ui::PagedListController* list = m_frame->controller();
    // Until a load has succeeded, every page request is failed rather than shown empty.
    if (!m_loaded) {
        list->failLoad(ticket);
        return;
    }
    const QList<GroundAgent> rows = filtered();
    // Fewer rows than the page needs: the controller moves to the last page and asks again.
    if (!list->finishLoad(ticket, rows.size()))
        return;
    // The page slice starts at (page − 1) × size: page 3 of 20 starts at 40, showing rows 40 to 59
    // numbered 41 to 60; mid() stops early on a short last page.
    const int first = (list->page() - 1) * list->pageSize();
    m_rows = rows.mid(first, list->pageSize());
    // Details are always offered; edit and delete only with their permissions.
    QStringList allowed{kDetail};
    if (userMay(u"ground_agent.update"_s))
        allowed.append(kEdit);
    if (userMay(u"ground_agent.delete"_s))
        allowed.append(kDelete);
    QList<ui::TableRow> tableRows;
    for (int i = 0; i < m_rows.size(); ++i) {
        const GroundAgent& agent = m_rows.at(i);
        ui::TableRow row;
        row.id = agent.agentId;
        // The final empty cell stands for the actions column.
        row.cells = {{QString::number(first + i + 1)},
                     {agent.name, {}, {}, true},
                     {supplierTypeLabel(agent.supplierType)},
                     {dash(agent.contactPerson)},
                     {dash(agent.contactPhone)},
                     {dash(agent.region)},
                     {cooperationLabel(agent.cooperationType)},
                     {contractPeriod(agent)},
                     {ratingText(agent.rating)},
                     {agentStatusLabel(agent.status), {}, agentStatusTone(agent.status)},
                     {}};
        row.actionKeys = allowed;
        row.offersAllActions = false;
        row.selectable = false;
        tableRows.append(row);
    }
    m_frame->showRows(tableRows);
    Q_EMIT rowsShown();
}

// Editing checks its permission here; deletion checks inside deleteAgent, because a hidden action
// can still be requested.
void GroundAgentManagementView::runRowAction(const QString& key, const GroundAgent& agent) {
    if (key == kDetail) {
        openGroundAgentDetail(this, m_context, agent.agentId);
    } else if (key == kEdit) {
        if (!userMay(u"ground_agent.update"_s)) {
            ui::toastWarning(this, u"暂无编辑供应商权限"_s);
            return;
        }
        openGroundAgentForm(this, m_context, agent.agentId);
    } else if (key == kDelete) {
        deleteAgent(agent);
    }
}

// The supplier is taken by value because m_rows can be replaced by a new page while the
// confirmation box is awaited. Nothing is removed unless the user confirms and the view still
// exists.
QCoro::Task<void> GroundAgentManagementView::deleteAgent(GroundAgent agent) {
    if (!userMay(u"ground_agent.delete"_s)) {
        ui::toastWarning(this, u"暂无删除供应商权限"_s);
        co_return;
    }
    QPointer<GroundAgentManagementView> self(this);
    ui::ConfirmOptions options;
    options.title = u"确定要删除该供应商吗？"_s;
    options.message = u"供应商："_s + dash(agent.name);
    options.confirmText = u"确定"_s;
    options.cancelText = u"取消"_s;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    try {
        co_await m_store.remove(agent.agentId);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, error.message().isEmpty() ? u"供应商删除失败"_s : error.message());
        co_return;
    }
    if (self)
        ui::toastSuccess(this, u"供应商删除成功"_s);
}

// Exports only the rows on screen, not the whole filtered result, numbered from the page's offset
// like the table, and adds settlement cycle and default fee columns the table lacks.
QCoro::Task<void> GroundAgentManagementView::exportPage() {
    QPointer<GroundAgentManagementView> self(this);
    if (m_rows.isEmpty()) {
        ui::toastWarning(this, u"暂无可导出的供应商数据"_s);
        co_return;
    }
    QList<modules::CsvRow> rows{{u"序号"_s, u"供应商名称"_s, u"类型"_s, u"联系人"_s, u"联系电话"_s,
                                 u"地区"_s, u"合作类型"_s, u"合同期"_s, u"结算周期"_s,
                                 u"默认服务费"_s, u"评分"_s, u"状态"_s}};
    const int first = (m_frame->controller()->page() - 1) * m_frame->controller()->pageSize();
    for (int i = 0; i < m_rows.size(); ++i) {
        const GroundAgent& agent = m_rows.at(i);
        rows.append({first + i + 1, agent.name, supplierTypeLabel(agent.supplierType),
                     agent.contactPerson, agent.contactPhone, agent.region,
                     cooperationLabel(agent.cooperationType), contractPeriod(agent),
                     settlementCycleLabel(agent.settlementCycle), agent.defaultFee,
                     ratingText(agent.rating), agentStatusLabel(agent.status)});
    }
    // The file is named by the agency's own calendar day.
    const QString fileName = u"供应商档案_"_s + core::todayInShanghaiText() + u".csv"_s;
    try {
        // A false result gives no toast at all; only an ApiRequestError reports a failure.
        const bool written = co_await modules::saveRowsAsCsv(m_context, fileName, rows);
        if (self && written)
            ui::toastSuccess(this, u"供应商数据导出成功"_s);
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, error.message().isEmpty() ? u"导出供应商失败"_s : error.message());
    }
}

}  // namespace xianyue::tours::ground_agents
