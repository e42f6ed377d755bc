/*
 * Builds the customer picker for adding invitations to an event: a grid of text and select filters
 * above a paged, selectable customer table, with the planned date and period below. The
 * constructor builds the widgets and starts start(), which loads the reference lists, the owners
 * and the event's existing invitations, then sets m_ready and restarts the list. Until then load()
 * returns at once and search() only records the filters. Each page request from the
 * PagedListController goes through load(), which builds the query from m_applied, drops replies
 * that a newer load has overtaken, and marks invited customers as unselectable.
 */
#include "client/marketing/views/invitation_customer_picker.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_record.h"
#include "client/customers/customer_store.h"
#include "client/marketing/activity_records.h"
#include "client/marketing/marketing_store.h"
#include "client/marketing/views/activity_widgets.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/inputs.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/select_inputs.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::marketing::activity {

namespace {

// One free-text filter: key is the query key and the key in m_texts; label is both the grid label
// and the placeholder.
struct TextFilter {
    const char16_t* key;
    const char16_t* label;
};

// The order here is the order in the grid, four cells per row. The ten entries take cells 0 to 9,
// so the selects start at cell 10 (row 2, column 2).
const QList<TextFilter> kTextFilters = {
    {u"customer_name", u"客户姓名"},
    {u"phone", u"电话"},
    {u"id_card", u"身份证号"},
    {u"visited_destination", u"去过目的地"},
    {u"unvisited_destination", u"未去过目的地"},
    {u"wanted_destination", u"想去目的地"},
    {u"min_age", u"最小年龄"},
    {u"max_age", u"最大年龄"},
    {u"min_total_spent", u"最低消费额"},
    {u"max_total_spent", u"最高消费额"},
};

// Fixes the order in which query items are appended, independent of the QHash order of
// PickerFilters::values. A key missing from this list is never sent, even if a filter holds it.
const QStringList kQueryOrder = {u"customer_name"_s,
                                 u"phone"_s,
                                 u"id_card"_s,
                                 u"visited_destination"_s,
                                 u"unvisited_destination"_s,
                                 u"wanted_destination"_s,
                                 u"tag_id"_s,
                                 u"store_id"_s,
                                 u"category_id"_s,
                                 u"customer_type"_s,
                                 u"birthday_month"_s,
                                 u"min_age"_s,
                                 u"max_age"_s,
                                 u"min_total_spent"_s,
                                 u"max_total_spent"_s,
                                 u"owner_id"_s};

}  // namespace

// Example: customer_name "李" with all else empty gives page, per_page, page_size, customer_name=李,
// keyword=李. The page size goes out under both per_page and page_size.
core::QueryItems pickerQuery(const PickerFilters& filters, int page, int perPage,
                             const QStringList& invitedIds) {
    core::QueryItems query{{u"page"_s, page}, {u"per_page"_s, perPage}, {u"page_size"_s, perPage}};
    for (const QString& key : kQueryOrder) {
        // A key absent from values reads as an empty string and is skipped, the same as "all" or
        // whitespace.
        const QString value = filters.values.value(key).trimmed();
        if (value.isEmpty() || value == u"all")
            continue;
        query.append({key, value});
        if (key == u"customer_name")
            query.append({u"keyword"_s, value});
    }
    // Invited ids are sent only when fitsExcludedIdsQuery accepts the list. Otherwise invited
    // customers come back in the page and load() marks them instead.
    if (!invitedIds.isEmpty() && fitsExcludedIdsQuery(invitedIds))
        query.append({u"excluded_customer_ids"_s, invitedIds.join(u',')});
    return query;
}

// Only the visited/unvisited destination pair is checked. Text that is only whitespace counts as
// empty.
std::optional<QString> checkPickerFilters(const PickerFilters& filters) {
    if (!filters.values.value(u"visited_destination"_s).trimmed().isEmpty() &&
        !filters.values.value(u"unvisited_destination"_s).trimmed().isEmpty())
        return u"去过和未去过目的地只能填写一个"_s;
    return std::nullopt;
}

// The frame's own header and filter bar are hidden; the filter grid goes above the list through
// addSectionAboveList instead.
InvitationCustomerPicker::InvitationCustomerPicker(core::WindowContext& context,
                                                   const ActivityWindowFacts& facts,
                                                   const QString& submitText, QWidget* parent)
    : QWidget(parent), m_context(context), m_facts(facts) {
    setObjectName(u"invitationCustomerPicker"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_frame = new ui::ListPageFrame(QString(), QString(), this);
    m_frame->header()->hide();
    m_frame->filterBar()->hide();
    layout->addWidget(m_frame, 1);
    buildFilters();

    m_frame->setListHeading(u"可邀约客户"_s, QString());
    m_frame->setEmptyText(u"暂无可邀约客户"_s);
    m_frame->model()->setColumns({{u"name"_s, u"客户姓名"_s, Qt::AlignLeft, 140},
                                  {u"phone"_s, u"联系电话"_s, Qt::AlignLeft, 130},
                                  {u"level"_s, u"客户等级"_s, Qt::AlignLeft, 110},
                                  {u"follow"_s, u"最近跟进"_s, Qt::AlignLeft, 120},
                                  {u"state"_s, u"邀约状态"_s, Qt::AlignLeft, 100}});
    // Applied after setColumns so the widths given there (140, 130, …) reach the table.
    ui::applyColumnLayout(*m_frame->table(), m_frame->model()->columns());
    m_frame->table()->setSelectable(true);
    ui::PagedListController* list = m_frame->controller();
    list->setPageSizes({10, 20, 50});
    list->setInitialPageSize(10);
    // The returned task is not awaited; load() guards itself against the widget going away.
    connect(list, &ui::PagedListController::loadRequested, this,
            [this](int page, int pageSize, quint64 ticket) { load(page, pageSize, ticket); });

    auto* planTitle = new QLabel(u"计划参加时间"_s, this);
    planTitle->setProperty("role", u"sectionTitle"_s);
    layout->addWidget(planTitle);
    auto* planHost = new QWidget(this);
    auto* plan = new QGridLayout(planHost);
    plan->setContentsMargins(0, 0, 0, 0);
    m_date = new ui::DateInput;
    m_date->setPlaceholderText(u"请选择参加日期"_s);
    m_date->setValue(facts.startDate);
    // The date starts at the event's first day and is held within the event's start and end dates.
    boundDateInput(m_date, facts.startDate, facts.endDate);
    m_period = periodSelect(nullptr);
    addLabelled(plan, 0, 0, u"参加日期"_s, m_date);
    addLabelled(plan, 0, 1, u"参加时段"_s, m_period);
    layout->addWidget(planHost);
    QPushButton* cancel = nullptr;
    m_submit = addFormFooter(this, submitText, &cancel);
    // addFormFooter makes the submit button the default; it is turned off here so the button is
    // not the default while Enter in a filter box runs search().
    m_submit->setDefault(false);
    connect(cancel, &QPushButton::clicked, this, &InvitationCustomerPicker::cancelled);
    connect(m_submit, &QPushButton::clicked, this, &InvitationCustomerPicker::submit);
    // Runs as a coroutine; the first page is requested only when it finishes.
    start();
}

// place() puts each control at row cell/4, column cell%4. Example: the six selects take cells 10
// to 15, cell ends at 16, and the button row goes to row 16/4+1 = 5. Cells are counted even for
// the hidden store select.
void InvitationCustomerPicker::buildFilters() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    int cell = 0;
    const auto place = [&](const QString& label, QWidget* control) {
        addLabelled(grid, cell / 4, cell % 4, label, control);
        ++cell;
    };
    for (const TextFilter& filter : kTextFilters) {
        auto* input = new QLineEdit;
        const QString label = QString::fromUtf16(filter.label);
        input->setPlaceholderText(label);
        connect(input, &QLineEdit::returnPressed, this, &InvitationCustomerPicker::search);
        m_texts.insert(QString::fromUtf16(filter.key), input);
        place(label, input);
    }
    const auto select = [&](const QString& key, const QString& label, const QString& all,
                            QList<ui::SelectOption> options) {
        auto* input = new ui::SelectInput;
        // The leading option has an empty value, which pickerQuery skips; fill() in start() keeps
        // this option as the first one.
        options.prepend({all, QString()});
        input->setOptions(options);
        input->setPlaceholder(all);
        input->setValue(QString());
        m_selects.insert(key, input);
        place(label, input);
        return input;
    };
    select(u"tag_id"_s, u"客户标签"_s, u"全部标签"_s, {});
    ui::SelectInput* store = select(u"store_id"_s, u"门店"_s, u"全部门店"_s, {});
    // The select's parent after addLabelled placed it, hidden so the store filter and its label
    // stay out of view until start() finds stores.
    m_storeBox = store->parentWidget();
    m_storeBox->hide();
    select(u"owner_id"_s, u"员工"_s, u"全部员工"_s, {});
    select(u"customer_type"_s, u"客户类型"_s, u"全部类型"_s,
           {{u"个人客户"_s, u"individual"_s}, {u"企业客户"_s, u"enterprise"_s}});
    select(u"category_id"_s, u"客户级别"_s, u"全部级别"_s, {});
    QList<ui::SelectOption> months;
    // Labels 1月 to 12月, values "1" to "12".
    for (int month = 1; month <= 12; ++month)
        months.append({u"%1月"_s.arg(month), QString::number(month)});
    select(u"birthday_month"_s, u"生日月份"_s, u"生日月份"_s, months);
    auto* buttons = new QHBoxLayout;
    auto* resetButton = new QPushButton(u"重置"_s, box);
    resetButton->setAccessibleName(u"重置"_s);
    m_search = new QPushButton(u"搜索"_s, box);
    m_search->setAccessibleName(u"搜索"_s);
    m_search->setProperty("variant", u"primary"_s);
    buttons->addStretch(1);
    buttons->addWidget(resetButton);
    buttons->addWidget(m_search);
    // One row below the last filter row, spanning all four columns.
    grid->addLayout(buttons, cell / 4 + 1, 0, 1, 4);
    connect(resetButton, &QPushButton::clicked, this, &InvitationCustomerPicker::reset);
    connect(m_search, &QPushButton::clicked, this, &InvitationCustomerPicker::search);
    m_frame->addSectionAboveList(box);
}

// Text values are trimmed here; select values are taken as they are.
PickerFilters InvitationCustomerPicker::filters() const {
    PickerFilters filters;
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        filters.values.insert(it.key(), it.value()->text().trimmed());
    for (auto it = m_selects.cbegin(); it != m_selects.cend(); ++it)
        filters.values.insert(it.key(), it.value()->value());
    return filters;
}

// Clears every filter and then searches, which reloads from page 1 once the picker is ready.
void InvitationCustomerPicker::reset() {
    for (QLineEdit* input : std::as_const(m_texts))
        input->clear();
    for (ui::SelectInput* input : std::as_const(m_selects))
        input->setValue(QString());
    search();
}

// A failed check shows a warning and keeps the previous m_applied. Before start() finishes, the
// filters are only stored, and start() reads them again anyway.
void InvitationCustomerPicker::search() {
    const PickerFilters current = filters();
    if (const std::optional<QString> failure = checkPickerFilters(current)) {
        ui::toastWarning(this, *failure);
        return;
    }
    m_applied = current;
    if (m_ready)
        m_frame->controller()->restart();
}

// Each await is followed by a check of self, since the widget can be destroyed while waiting. A
// failed reference or owner load is ignored, leaving those selects with only their "全部" option.
QCoro::Task<void> InvitationCustomerPicker::start() {
    const QPointer<InvitationCustomerPicker> self(this);
    auto& customers = m_context.store<customers::CustomerStore>();
    // References and the invited customers; a failed reference leaves its filter at "全部".
    try {
        co_await customers.loadReferences();
    } catch (const core::ApiRequestError&) {
    }
    if (!self)
        co_return;
    try {
        co_await customers.loadOwners();
    } catch (const core::ApiRequestError&) {
    }
    if (!self)
        co_return;
    // Replaces a select's options with the kept first option plus the loaded items, and resets the
    // value to "all".
    const auto fill = [this](const QString& key, const QList<customers::ReferenceOption>& items) {
        ui::SelectInput* input = m_selects.value(key);
        QList<ui::SelectOption> options{input->options().value(0)};
        for (const customers::ReferenceOption& item : items)
            options.append({item.label, item.value});
        input->setOptions(options);
        input->setValue(QString());
    };
    fill(u"tag_id"_s, customers.tags());
    fill(u"category_id"_s, customers.categories());
    fill(u"store_id"_s, customers.stores());
    // The store filter is shown only when at least one store was loaded.
    m_storeBox->setVisible(!customers.stores().isEmpty());
    QList<customers::ReferenceOption> owners;
    for (const customers::OwnerCandidate& owner : customers.owners())
        owners.append({owner.id, owner.name, {}});
    fill(u"owner_id"_s, owners);
    try {
        core::QueryItems everyInvitation;
        // Fetches every invitation of the event with no extra query items. Each non-empty
        // customer_id goes into m_invited, which later decides what is excluded, marked and
        // unselectable.
        auto invitations = co_await m_context.store<MarketingStore>().loadAllInvitations(
            m_facts.activityId, std::move(everyInvitation));
        if (!self)
            co_return;
        for (const QJsonObject& invitation : invitations) {
            const QString id = core::json::firstText(invitation, {u"customer_id"});
            if (!id.isEmpty())
                m_invited.insert(id);
        }
    } catch (const core::ApiRequestError&) {
        // Without the invited list the service still refuses a second invitation.
    }
    if (!self)
        co_return;
    // The picker is ready only from here on; the current filters become the applied ones and the
    // list starts from page 1.
    m_ready = true;
    m_applied = filters();
    m_frame->controller()->restart();
}

// Before the picker is ready, the ticket is left unfinished and start() restarts the list later.
// Each call takes a new sequence number, and only the reply to the newest call is applied.
QCoro::Task<void> InvitationCustomerPicker::load(int page, int pageSize, quint64 ticket) {
    const QPointer<InvitationCustomerPicker> self(this);
    if (!m_ready)
        co_return;
    const quint64 sequence = ++m_loads;
    // Copied from the set on each load, so the id order in excluded_customer_ids is not fixed.
    const QStringList invited(m_invited.cbegin(), m_invited.cend());
    core::QueryItems query = pickerQuery(m_applied, page, pageSize, invited);
    customers::CustomerPage result;
    QString failure;
    try {
        auto awaited =
            co_await m_context.store<customers::CustomerStore>().queryCustomers(std::move(query));
        result = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        // A failure with an empty message falls back to loadFailedText().
        failure = error.message().isEmpty() ? loadFailedText() : error.message();
    }
    if (!self || sequence != m_loads)
        co_return;
    ui::PagedListController* list = m_frame->controller();
    // On failure the ticket is closed with a total of 0, the table is emptied and the message is
    // toasted.
    if (!failure.isEmpty()) {
        list->finishLoad(ticket, 0);
        m_frame->showRows({});
        ui::toastError(this, failure);
        co_return;
    }
    // When finishLoad does not accept the ticket, this page is not shown.
    if (!list->finishLoad(ticket, result.total))
        co_return;
    QList<ui::TableRow> rows;
    QStringList unselectable;
    for (const customers::CustomerRecord& customer : std::as_const(result.rows)) {
        // Invited customers the service did not leave out (a long list) are marked here.
        const bool invitedAlready = m_invited.contains(customer.customerId);
        ui::TableRow row;
        row.id = customer.customerId;
        // Only the first ten characters of lastFollowUpAt are shown; an empty value shows as "—".
        const QString follow = customer.lastFollowUpAt.left(10);
        row.cells = {
            {customer.customerName.trimmed().isEmpty() ? u"未命名客户"_s : customer.customerName},
            {customer.phone.isEmpty() ? u"—"_s : customer.phone},
            {customer.categoryName.isEmpty() ? u"未分级"_s : customer.categoryName},
            {follow.isEmpty() ? u"—"_s : follow},
            {invitedAlready ? u"已邀约"_s : u"未邀约"_s,
             {},
             invitedAlready ? u"success"_s : QString()}};
        // Invited rows are made unselectable both on the row and in the list passed to showRows.
        row.selectable = !invitedAlready;
        if (invitedAlready)
            unselectable.append(row.id);
        rows.append(row);
    }
    m_frame->showRows(rows, unselectable);
    // Emitted only after a successful page is on screen.
    Q_EMIT rowsShown();
}

// Filters m_invited again, so an invited id never goes out even if the controller still holds it
// as selected.
QStringList InvitationCustomerPicker::selectedIds() const {
    QStringList ids;
    for (const QString& id : m_frame->controller()->selectedIds())
        if (!m_invited.contains(id))
            ids.append(id);
    return ids;
}

// The checks run in order: at least one customer first, then both the date and the period. Only
// then are the ids and plan emitted.
void InvitationCustomerPicker::submit() {
    const QStringList ids = selectedIds();
    if (ids.isEmpty()) {
        ui::toastWarning(this, u"请至少选择一位客户"_s);
        return;
    }
    if (m_date->value().isEmpty() || m_period->value().isEmpty()) {
        ui::toastWarning(this, attendanceMissingText());
        return;
    }
    Q_EMIT submitted(ids, m_date->value(), m_period->value());
}

}  // namespace xianyue::marketing::activity
