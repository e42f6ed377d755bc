/*
 * Builds one workbench page for a given type and keeps it in step with the service. The
 * constructor lays out a header with search and the primary button, the store and range or status
 * choices, then either the admin dashboard or the metric cards with either the employee calendar
 * or the table and schedule, and a side column of quick actions, to-dos and reminders. loadStores
 * fills the store box and then calls reload; load sends a WorkbenchRequest built by
 * currentRequest, keeps the answer in m_data, and showData redraws every section from it. Store,
 * range and finance status changes reload, while the search keyword only refilters what is already
 * loaded. Buttons and links are checked against the router and the page view registry, and each
 * coroutine guards itself with a QPointer before touching the view after an await.
 */
#include "client/workbench/workbench_view.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/routing/page_view_registry.h"
#include "client/core/routing/router.h"
#include "client/core/window/window_context.h"
#include "client/modules/export/export_saver.h"
#include "client/ui/activation.h"
#include "client/ui/data_table.h"
#include "client/ui/search_box.h"
#include "client/ui/stat_card.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"
#include "client/workbench/admin_workbench_dashboard.h"
#include "client/workbench/employee_schedule_calendar.h"
#include "client/workbench/finance_flow_export.h"
#include "client/workbench/metric_card_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::workbench {
namespace {

constexpr int kSideWidth = 280;
// The side column shows at most this many reminders that match the keyword; later matches are
// dropped.
constexpr int kMaxReminders = 4;

// Uses the service's message unless it is empty or only whitespace, in which case the fallback
// text is shown.
QString messageOr(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// Tooltip, accessible description and toast text for an entry whose page is not available yet.
QString notYetText(const QString& label) {
    return u"「%1」将在后续版本开放"_s.arg(label);
}

// Section frames and labels are told apart only by their object names, which Qt style sheets can
// select on.
QFrame* sectionCard(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"card"_s);
    return frame;
}

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"sectionTitle"_s);
    return label;
}

QLabel* hint(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(u"hint"_s);
    label->setWordWrap(true);
    return label;
}

// Removes items from the front until the layout is empty, deleting each item's widget and the item
// itself. The schedule, to-do and reminder lists call it before every redraw so rows never pile
// up; deleting a to-do row also ends its checkbox's connection.
void clearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Maps the schedule status texts to tag tones; any status other than done or system task is shown
// as a warning.
ui::Tone scheduleTone(const QString& status) {
    if (status == u"已完成")
        return ui::Tone::Success;
    if (status == u"系统任务")
        return ui::Tone::Info;
    return ui::Tone::Warn;
}

// The page a table row opens, the same for every row of a workbench type. The employee type has no
// table and falls through to the orders page.
QString rowTargetPath(WorkbenchType type) {
    switch (type) {
        case WorkbenchType::Store:
            return u"/enterprise/stores"_s;
        case WorkbenchType::Finance:
            return u"/finance/records"_s;
        case WorkbenchType::Admin:
            return u"/enterprise/employees"_s;
        case WorkbenchType::Employee:
            break;
    }
    return u"/orders"_s;
}

}  // namespace

WorkbenchView::WorkbenchView(core::WindowContext& context, core::Router* router, WorkbenchType type,
                             QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_router(router),
      m_type(type),
      m_config(workbenchConfig(type)) {
    // Set for every type, but only the admin type reads it, in currentRequest; the dashboard
    // replaces it through rangeChanged.
    m_adminRange = adminDefaultRange(core::todayInShanghai());
    // The admin type has no range tabs, so m_range only matters for the other types, which start
    // on today.
    m_range = type == WorkbenchType::Admin ? RangeKind::Month : RangeKind::Today;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The whole page scrolls vertically inside this area; widgetResizable lets the page follow the
    // area's width.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"pageScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(m_config.title);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    page->setObjectName(u"pageRoot"_s);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(buildHeader());
    layout->addWidget(buildChoices());

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    auto* main = new QVBoxLayout;
    main->setSpacing(16);
    // The admin dashboard takes the place of the metric cards, table and schedule, so m_cards
    // stays empty and m_table and m_scheduleLayout stay null; showCards, showTable and
    // showSchedule return early on that.
    if (type == WorkbenchType::Admin) {
        m_dashboard = new AdminWorkbenchDashboard(page);
        m_dashboard->setRange(m_adminRange);
        main->addWidget(m_dashboard);
        // The dashboard asks per target whether its page is built, using the same link context as
        // a click would.
        m_dashboard->setLinkAvailability(
            [this](LinkTarget target) { return pageIsBuilt(linkFor(target, linkContext()).path); });
        connect(m_dashboard, &AdminWorkbenchDashboard::rangeChanged, this,
                [this](const DayRange& range) {
                    m_adminRange = range;
                    reload();
                });
        connect(m_dashboard, &AdminWorkbenchDashboard::linkRequested, this,
                [this](LinkTarget target) { openLink(target); });
    } else {
        // Employees get the schedule calendar instead of the table and the schedule list.
        main->addWidget(buildMetrics());
        if (type == WorkbenchType::Employee) {
            m_calendar = new EmployeeScheduleCalendar(page);
            main->addWidget(m_calendar);
        } else {
            main->addWidget(buildTable());
            main->addWidget(buildSchedule());
        }
    }
    main->addStretch();
    body->addLayout(main, 1);
    // The side column keeps its fixed width at the top while the main column takes all remaining
    // width.
    body->addWidget(buildSide(), 0, Qt::AlignTop);
    layout->addLayout(body);

    // Draws the empty state first (cards show "-" while m_loaded is false); loadStores then starts
    // the first real load once the stores are settled, whether they loaded or not.
    showData();
    loadStores();
}

WorkbenchView::~WorkbenchView() = default;

// --- building

QWidget* WorkbenchView::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(u"pageHeader"_s);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(m_config.title, header);
    title->setObjectName(u"pageTitle"_s);
    auto* subtitle = new QLabel(m_config.subtitle, header);
    subtitle->setObjectName(u"pageDescription"_s);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    layout->addLayout(titles, 1);
    m_search = new ui::SearchBox(header);
    m_search->setPlaceholderText(m_config.searchPlaceholder);
    m_search->setAccessibleName(m_config.searchPlaceholder);
    // At 150 % the header gives way before the page would scroll sideways.
    m_search->setMinimumWidth(160);
    m_search->setMaximumWidth(280);
    m_search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_search);
    m_primary = new QPushButton(m_config.primaryAction, header);
    m_primary->setProperty("variant", u"primary"_s);
    m_primary->setAccessibleName(m_config.primaryAction);
    // Checked once here; unlike the metric cards, the header and quick buttons are not rechecked
    // on later redraws.
    markUnavailable(m_primary, m_config.primaryAction, actionRoute(m_config.primaryAction));
    layout->addWidget(m_primary);
    connect(m_primary, &QPushButton::clicked, this,
            [this] { triggerAction(m_config.primaryAction); });
    // A new keyword only filters the loaded data again: no request is sent, and the dashboard gets
    // the same keyword.
    connect(m_search, &ui::SearchBox::keywordChanged, this, [this](const QString& keyword) {
        m_keyword = keyword;
        if (m_dashboard)
            m_dashboard->setKeyword(keyword);
        showTable();
        showSchedule();
        showTodos();
        showReminders();
    });
    return header;
}

QWidget* WorkbenchView::buildChoices() {
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* storeLabel = new QLabel(u"门店"_s, bar);
    m_store = new QComboBox(bar);
    m_store->setAccessibleName(u"门店"_s);
    m_store->setMinimumWidth(160);
    // The first entry always stands for all stores and carries empty data, which currentRequest
    // turns into an empty storeId.
    m_store->addItem(allStoresLabel(m_type), QString());
    storeLabel->setBuddy(m_store);
    layout->addWidget(storeLabel);
    layout->addWidget(m_store);
    // activated fires only on a user's choice, not on the programmatic changes in loadStores, so
    // that method reloads on its own.
    connect(m_store, &QComboBox::activated, this, [this] { reload(); });
    // Range tabs carry the range codes as values; rangeKindFrom turns a chosen code back into a
    // RangeKind.
    if (m_type != WorkbenchType::Admin) {
        m_rangeTabs = new ui::ValueTabs(bar);
        m_rangeTabs->setAccessibleName(u"时间范围"_s);
        QList<ui::SelectOption> tabs;
        for (const auto& [kind, label] : workbench::rangeTabs())
            tabs.append({label, rangeCode(kind)});
        m_rangeTabs->setTabs(tabs);
        m_rangeTabs->setCurrentValue(rangeCode(m_range));
        layout->addWidget(m_rangeTabs);
        connect(m_rangeTabs, &ui::ValueTabs::currentValueChanged, this,
                [this](const QString& value) {
                    const RangeKind kind = rangeKindFrom(value);
                    // Reselecting the current range, or the tabs echoing the initial value, must
                    // not start another load.
                    if (kind == m_range)
                        return;
                    m_range = kind;
                    reload();
                });
    }
    layout->addStretch();
    // The status tabs appear only when the type's config offers more than one status.
    if (m_config.statusTabs.size() > 1) {
        m_statusTabs = new ui::ValueTabs(bar);
        m_statusTabs->setAccessibleName(u"状态"_s);
        QList<ui::SelectOption> tabs;
        for (const TabChoice& tab : m_config.statusTabs)
            tabs.append({tab.label, tab.value});
        m_statusTabs->setTabs(tabs);
        layout->addWidget(m_statusTabs);
        connect(m_statusTabs, &ui::ValueTabs::currentValueChanged, this,
                [this](const QString& value) {
                    // Ignoring the current value keeps a repeated signal from reloading or
                    // redrawing.
                    if (value == m_status)
                        return;
                    m_status = value;
                    // The finance rows come from the service by status; the ranking is filtered
                    // here.
                    if (m_type == WorkbenchType::Finance)
                        reload();
                    else
                        showTable();
                });
    }
    return bar;
}

// Four card buttons are built once and refilled by showCards; a button beyond the list metricCards
// returns keeps whatever it showed before.
QWidget* WorkbenchView::buildMetrics() {
    auto* frame = sectionCard(this);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->addWidget(sectionTitle(m_config.metricHeading, frame));
    head->addStretch();
    m_metricLine = hint(QString(), frame);
    m_metricLine->setWordWrap(false);
    head->addWidget(m_metricLine);
    layout->addLayout(head);
    auto* grid = new QHBoxLayout;
    grid->setSpacing(12);
    for (int i = 0; i < 4; ++i) {
        auto* card = new MetricCardButton(frame);
        grid->addWidget(card);
        m_cards.append(card);
        // The target and status are read from the card at click time, so the click follows the
        // latest setCard.
        connect(card, &QPushButton::clicked, this,
                [this, card] { openLink(card->card().target, card->card().linkStatus); });
    }
    layout->addLayout(grid);
    return frame;
}

QWidget* WorkbenchView::buildTable() {
    auto* frame = sectionCard(this);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(sectionTitle(m_config.tableHeading, frame));
    head->addStretch();
    m_tableLine = hint(QString(), frame);
    m_tableLine->setWordWrap(false);
    head->addWidget(m_tableLine);
    layout->addLayout(head);
    m_tableModel = new ui::TableRowsModel(frame);
    // Each column's key, heading, alignment and width; applyColumnLayout reads the same list so
    // the table and model agree.
    const QList<ui::TableColumn> columns = {
        {u"title"_s, u"事项 / 对象"_s, Qt::AlignLeft, 200},
        {u"store"_s, u"门店"_s, Qt::AlignLeft, 120},
        {u"subject"_s, m_config.subjectHeading, Qt::AlignLeft, 96},
        {u"value"_s, m_config.valueHeading, Qt::AlignRight, 96},
        {u"status"_s, u"状态"_s, Qt::AlignLeft, 80},
    };
    m_tableModel->setColumns(columns);
    m_table = new ui::DataTable(frame);
    m_table->setModel(m_tableModel);
    m_table->setAccessibleName(m_config.tableHeading);
    m_table->setEmptyText(u"暂无符合条件的数据"_s);
    m_table->setFillWidth(true);
    m_table->setPinningEnabled(false);
    m_table->setFixedHeight(420);
    ui::applyColumnLayout(*m_table, columns);
    layout->addWidget(m_table);
    // The row index is ignored because every row opens the same page for the type; navigate
    // repeats the built check.
    connect(m_table, &ui::DataTable::rowActivated, this, [this](int) {
        const QString path = rowTargetPath(m_type);
        if (pageIsBuilt(path))
            navigate(path, m_config.tableHeading, path);
        else
            ui::toastInfo(this, notYetText(m_config.tableHeading));
    });
    return frame;
}

QWidget* WorkbenchView::buildSchedule() {
    auto* frame = sectionCard(this);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(sectionTitle(m_config.scheduleHeading, frame));
    titles->addWidget(hint(m_config.scheduleLine, frame));
    head->addLayout(titles, 1);
    auto* view = new QPushButton(u"查看日程"_s, frame);
    view->setAccessibleName(u"查看日程"_s);
    // The button is disabled with the not-yet tooltip when its action has no built page.
    markUnavailable(view, u"查看日程"_s, actionRoute(u"查看日程"_s));
    connect(view, &QPushButton::clicked, this, [this] { triggerAction(u"查看日程"_s); });
    head->addWidget(view, 0, Qt::AlignTop);
    layout->addLayout(head);
    // Container that showSchedule refills; it holds only the schedule rows or the empty hint.
    m_scheduleList = new QWidget(frame);
    m_scheduleLayout = new QVBoxLayout(m_scheduleList);
    m_scheduleLayout->setContentsMargins(0, 4, 0, 0);
    m_scheduleLayout->setSpacing(8);
    layout->addWidget(m_scheduleList);
    return frame;
}

QWidget* WorkbenchView::buildSide() {
    auto* side = new QWidget(this);
    side->setFixedWidth(kSideWidth);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* quick = sectionCard(side);
    auto* quickLayout = new QVBoxLayout(quick);
    quickLayout->setContentsMargins(16, 16, 16, 16);
    quickLayout->setSpacing(8);
    quickLayout->addWidget(sectionTitle(u"快捷入口"_s, quick));
    quickLayout->addWidget(hint(u"高频操作一步到位"_s, quick));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    // Quick actions fill a two-column grid row by row: index i goes to row i / 2, column i % 2, so
    // the fifth action (i = 4) lands in row 2, column 0.
    for (qsizetype i = 0; i < m_config.quickActions.size(); ++i) {
        const QString label = m_config.quickActions.at(i);
        auto* button = new QPushButton(label, quick);
        button->setAccessibleName(label);
        button->setMinimumHeight(40);
        markUnavailable(button, label, actionRoute(label));
        // The label is captured by value so each button triggers its own action.
        connect(button, &QPushButton::clicked, this, [this, label] { triggerAction(label); });
        grid->addWidget(button, int(i / 2), int(i % 2));
        m_quickActions.append(button);
    }
    quickLayout->addLayout(grid);
    layout->addWidget(quick);

    auto* todos = sectionCard(side);
    auto* todoLayout = new QVBoxLayout(todos);
    todoLayout->setContentsMargins(16, 16, 16, 16);
    todoLayout->setSpacing(8);
    auto* todoHead = new QHBoxLayout;
    todoHead->addWidget(sectionTitle(u"待办事项"_s, todos));
    todoHead->addStretch();
    // Shows the count of open to-dos, set by showTodos.
    m_todoCount = hint(QString(), todos);
    m_todoCount->setWordWrap(false);
    todoHead->addWidget(m_todoCount);
    todoLayout->addLayout(todoHead);
    m_todoList = new QWidget(todos);
    m_todoLayout = new QVBoxLayout(m_todoList);
    m_todoLayout->setContentsMargins(0, 0, 0, 0);
    m_todoLayout->setSpacing(10);
    todoLayout->addWidget(m_todoList);
    layout->addWidget(todos);

    auto* notices = sectionCard(side);
    auto* noticeLayout = new QVBoxLayout(notices);
    noticeLayout->setContentsMargins(16, 16, 16, 16);
    noticeLayout->setSpacing(8);
    noticeLayout->addWidget(sectionTitle(u"系统通知"_s, notices));
    noticeLayout->addWidget(hint(u"订单、行程与售后提醒"_s, notices));
    // Container that showReminders refills with the reminder labels or the empty hint.
    m_reminderList = new QWidget(notices);
    m_reminderLayout = new QVBoxLayout(m_reminderList);
    m_reminderLayout->setContentsMargins(0, 0, 0, 0);
    m_reminderLayout->setSpacing(8);
    noticeLayout->addWidget(m_reminderList);
    layout->addWidget(notices);
    return side;
}

// --- choices and loading

WorkbenchRequest WorkbenchView::currentRequest() const {
    // Built afresh from the widgets on each call. The store name is only sent with a specific
    // store, and the status only on the finance workbench.
    WorkbenchRequest request;
    request.type = m_type;
    request.storeId = m_store->currentData().toString();
    if (!request.storeId.isEmpty())
        request.storeName = m_store->currentText();
    request.status = m_type == WorkbenchType::Finance ? m_status : QString();
    // Non-admin ranges are derived from today in Shanghai on every call, so a request made after
    // midnight already uses the new day.
    request.range =
        m_type == WorkbenchType::Admin ? m_adminRange : rangeFor(m_range, core::todayInShanghai());
    return request;
}

// Links carry the same range and store that a request made now would, plus today's date.
LinkContext WorkbenchView::linkContext() const {
    const WorkbenchRequest request = currentRequest();
    return {m_type, request.range, request.storeId, request.storeName, core::todayInShanghai()};
}

QCoro::Task<void> WorkbenchView::loadStores() {
    // Lets each step after an await check that the view still exists.
    const QPointer<WorkbenchView> self(this);
    // The selection at the moment loading began, so the store the user had chosen can be kept.
    const QString previous = m_store->currentData().toString();
    try {
        auto choices = co_await loadStoreChoices(m_context.api());
        if (!self)
            co_return;
        // Read before m_storesLoaded is set, so only the very first successful load counts as
        // first.
        const bool firstLoad = !m_storesLoaded;
        m_stores = std::move(choices);
        m_storesLoaded = true;
        const QString keep = keptStoreSelection(m_type, m_stores, previous, firstLoad);
        m_store->clear();
        m_store->addItem(allStoresLabel(m_type), QString());
        for (const StoreOption& store : m_stores.stores)
            m_store->addItem(store.name, store.id);
        // findData gives -1 when the kept id is not offered; std::max turns that into index 0, the
        // all-stores entry. An empty keep also matches that entry's empty data.
        m_store->setCurrentIndex(std::max(0, m_store->findData(keep)));
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        // On failure the box keeps its entries (only the all-stores entry on the first load) and
        // the page still loads below.
        ui::toastError(this, messageOr(error, u"加载门店列表失败"_s));
    }
    if (self)
        reload();
}

// Starts load without awaiting it; the coroutine runs on by itself.
void WorkbenchView::reload() {
    load();
}

QCoro::Task<void> WorkbenchView::load() {
    const QPointer<WorkbenchView> self(this);
    // Each load takes a new ticket; an answer is applied only while its ticket is the latest. If
    // load 5 is still pending when load 6 starts, load 5's answer or error arrives with ticket 5
    // against 6 and is dropped silently.
    const quint64 ticket = ++m_loadTicket;
    const WorkbenchRequest request = currentRequest();
    try {
        auto data = co_await loadWorkbench(m_context.api(), request);
        if (!self || ticket != m_loadTicket)
            co_return;
        m_data = std::move(data);
        m_loaded = true;
        showData();
        Q_EMIT loaded(true);
    } catch (const core::ApiRequestError& error) {
        if (!self || ticket != m_loadTicket)
            co_return;
        // On failure m_data and m_loaded stay as they were, so the last loaded figures remain on
        // screen.
        ui::toastError(this, messageOr(error, u"加载工作台数据失败"_s));
        Q_EMIT loaded(false);
    }
}

// --- showing

void WorkbenchView::showData() {
    // Every section is redrawn; the ones the type lacks return early, and the dashboard or
    // calendar are only fed when they exist.
    showCards();
    showTable();
    showSchedule();
    showTodos();
    showReminders();
    if (m_dashboard)
        m_dashboard->setData(m_data.figures, m_data.rows, m_data.todos);
    if (m_calendar)
        m_calendar->setEntries(scheduleEntries(m_data.todos), core::todayInShanghai());
}

void WorkbenchView::showCards() {
    if (m_cards.isEmpty())
        return;
    m_metricLine->setText(metricLine(m_type, m_range, m_loaded));
    const QList<MetricCard> cards = workbench::metricCards(m_type, m_range, m_data.figures);
    // Bounded by both lists, so a type with fewer than four cards leaves the remaining buttons
    // untouched.
    for (qsizetype i = 0; i < m_cards.size() && i < cards.size(); ++i) {
        MetricCard card = cards.at(i);
        if (!m_loaded) {
            // The cards keep their place while the first figures arrive.
            card.value = u"-"_s;
            // With no delta the card's corner falls back to its status word instead of a stale
            // change.
            card.delta.clear();
        }
        MetricCardButton* button = m_cards.at(i);
        button->setCard(card);
        const WorkbenchLink link = linkFor(card.target, linkContext(), card.linkStatus);
        // Rechecked on each redraw because the card's target and status can differ between loads.
        markUnavailable(button, card.label, link.path);
    }
}

void WorkbenchView::showTable() {
    // Only the store and finance workbenches build a table.
    if (!m_table)
        return;
    m_shownRows.clear();
    QList<ui::TableRow> rows;
    // The ranking is of the chosen store's staff; its rows carry no store of their own.
    const QString chosenStore =
        m_store->currentData().toString().isEmpty() ? QString() : m_store->currentText();
    for (const BoardRow& row : m_data.rows) {
        // Only the store workbench filters rows by status here; "all" keeps every row. The finance
        // rows are already fetched by status.
        if (m_type == WorkbenchType::Store && m_status != u"all" && row.status != m_status)
            continue;
        if (!matchesKeyword(row.searchTexts(), m_keyword))
            continue;
        m_shownRows.append(row);
        ui::TableRow tableRow;
        // A row without an id is keyed by its title.
        tableRow.id = row.id.isEmpty() ? row.title : row.id;
        QStringList second;
        // Finance rows show their id before the subtitle, joined with " · ", so the second line
        // reads as the id, then " · ", then the subtitle.
        if (!row.id.isEmpty() && m_type == WorkbenchType::Finance)
            second.append(row.id);
        second.append(row.subtitle);
        // The store cell falls back from the row's store to the chosen store's name to "-"; a
        // status label without tone is shown as "neutral".
        tableRow.cells = {{row.title, second.join(u" · "_s), {}, true},
                          {!row.store.isEmpty()     ? row.store
                           : !chosenStore.isEmpty() ? chosenStore
                                                    : u"-"_s},
                          {row.subject},
                          {row.value},
                          {row.statusLabel.text,
                           {},
                           row.statusLabel.tone.isEmpty() ? u"neutral"_s : row.statusLabel.tone}};
        rows.append(tableRow);
    }
    m_tableModel->setRows(rows);
    // The config line's "{count}" becomes the number of rows shown after filtering, not the number
    // loaded.
    m_tableLine->setText(
        QString(m_config.tableLine).replace(u"{count}"_s, QString::number(rows.size())));
}

void WorkbenchView::showSchedule() {
    // Only the store and finance workbenches build the schedule list.
    if (!m_scheduleLayout)
        return;
    clearLayout(m_scheduleLayout);
    int shown = 0;
    // Entries are derived from the loaded to-dos on each redraw.
    for (const ScheduleEntry& entry : scheduleEntries(m_data.todos)) {
        if (!matchesKeyword({entry.title, entry.description, entry.status, entry.date}, m_keyword))
            continue;
        ++shown;
        auto* row = new QWidget(m_scheduleList);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        // mid(5) drops the leading "YYYY-" of the date, leaving "MM-DD" above the time.
        auto* when = new QLabel(u"%1\n%2"_s.arg(entry.date.mid(5), entry.time), row);
        when->setFixedWidth(56);
        when->setStyleSheet(u"color:#1d4ed8;font-weight:600;"_s);
        auto* texts = new QLabel(u"%1\n%2"_s.arg(entry.title, entry.description), row);
        texts->setWordWrap(true);
        layout->addWidget(when);
        layout->addWidget(texts, 1);
        layout->addWidget(new ui::StatusTag(entry.status, scheduleTone(entry.status), row), 0,
                          Qt::AlignTop);
        m_scheduleLayout->addWidget(row);
    }
    // The empty hint appears whenever nothing matched, whether there are no entries or the keyword
    // hid them all.
    if (shown == 0)
        m_scheduleLayout->addWidget(hint(u"暂无待办安排"_s, m_scheduleList));
}

void WorkbenchView::showTodos() {
    clearLayout(m_todoLayout);
    // Open to-dos are counted before the keyword test, so the count covers all loaded to-dos, not
    // just those shown.
    int open = 0;
    int shown = 0;
    for (const TodoItem& todo : m_data.todos) {
        if (!todo.completed)
            ++open;
        if (!matchesKeyword({todo.title, todo.shownDescription(), todo.dueDate}, m_keyword))
            continue;
        ++shown;
        auto* row = new QWidget(m_todoList);
        auto* layout = new QVBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        auto* top = new QHBoxLayout;
        // A screen reader's toggle ticks it off like a click.
        auto* box = new ui::ActivationCheckBox(row);
        box->setText(todo.title);
        box->setAccessibleName(todo.title);
        box->setChecked(todo.completed);
        // A to-do whose update is still running stays disabled across redraws.
        box->setEnabled(!m_todoInFlight.contains(todo.id));
        // toggleTodo finds the boxes of a to-do through this property.
        box->setProperty("todoId", todo.id);
        top->addWidget(box, 1);
        const QString tone = todo.tone();
        // The tag text follows the to-do's tone: done, then danger as urgent, warn as normal,
        // anything else as low.
        const QString priority = todo.completed      ? u"已完成"_s
                                 : tone == u"danger" ? u"紧急"_s
                                 : tone == u"warn"   ? u"一般"_s
                                                     : u"较低"_s;
        top->addWidget(new ui::StatusTag(priority, ui::toneFromName(tone), row), 0, Qt::AlignTop);
        layout->addLayout(top);
        // Only the first ten characters of the due date, the YYYY-MM-DD part, are shown.
        auto* description =
            hint(todo.shownDescription() +
                     (todo.dueDate.isEmpty() ? QString() : u" · 截止 "_s + todo.dueDate.left(10)),
                 row);
        description->setContentsMargins(24, 0, 0, 0);
        layout->addWidget(description);
        m_todoLayout->addWidget(row);
        const QString id = todo.id;
        const bool readonly = todo.readonly;
        connect(box, &QCheckBox::clicked, this, [this, box, id, readonly](bool checked) {
            if (readonly) {
                // The click has already flipped the box, so setting it back to the opposite of
                // checked restores the shown state.
                box->setChecked(!checked);
                ui::toastInfo(this, u"系统待办不支持手动完成"_s);
                return;
            }
            if (m_todoInFlight.contains(id))
                return;
            toggleTodo(id, checked);
        });
    }
    if (shown == 0)
        m_todoLayout->addWidget(hint(u"暂无待办事项"_s, m_todoList));
    // Counts open to-dos even when the keyword hides some of them.
    m_todoCount->setText(u"%1 项未完成"_s.arg(open));
}

void WorkbenchView::showReminders() {
    clearLayout(m_reminderLayout);
    int shown = 0;
    for (const Reminder& reminder : m_data.reminders) {
        // Checked before the keyword, so the loop stops as soon as the limit of matching reminders
        // is shown.
        if (shown >= kMaxReminders)
            break;
        if (!matchesKeyword({reminder.title, reminder.detail}, m_keyword))
            continue;
        ++shown;
        auto* label = new QLabel(u"%1\n%2"_s.arg(reminder.title, reminder.detail), m_reminderList);
        label->setWordWrap(true);
        label->setStyleSheet(u"padding:8px 10px;background:#f7f9fc;border-radius:6px;"_s);
        m_reminderLayout->addWidget(label);
    }
    if (shown == 0)
        m_reminderLayout->addWidget(hint(u"暂无业务提醒"_s, m_reminderList));
}

// Every checkbox currently under the to-do list, i.e. the rows of the last redraw.
QList<QCheckBox*> WorkbenchView::todoBoxes() const {
    return m_todoList->findChildren<QCheckBox*>();
}

QStringList WorkbenchView::reminderTitles() const {
    QStringList titles;
    for (const QLabel* label : m_reminderList->findChildren<QLabel*>())
        titles.append(label->text().section(u'\n', 0, 0));
    return titles;
}

QStringList WorkbenchView::scheduleTitles() const {
    QStringList titles;
    if (!m_scheduleList)
        return titles;
    for (const QLabel* label : m_scheduleList->findChildren<QLabel*>()) {
        // Only labels with two lines are kept, and those starting with 0 or 1 are skipped, which
        // leaves out the "MM-DD" date labels.
        if (label->text().contains(u'\n') && !label->text().startsWith(u"0") &&
            !label->text().startsWith(u"1"))
            titles.append(label->text().section(u'\n', 0, 0));
    }
    return titles;
}

// --- to-dos

QCoro::Task<void> WorkbenchView::toggleTodo(QString id, bool completed) {
    const QPointer<WorkbenchView> self(this);
    // Marked before the request so showTodos keeps the box disabled if the list is redrawn
    // meanwhile.
    m_todoInFlight.insert(id);
    for (QCheckBox* box : todoBoxes()) {
        if (box->property("todoId").toString() == id)
            box->setEnabled(false);
    }
    bool success = true;
    try {
        co_await completeTodo(m_context.api(), id, completed);
    } catch (const core::ApiRequestError& error) {
        success = false;
        if (self)
            ui::toastError(this, messageOr(error, u"更新待办状态失败"_s));
    }
    if (!self)
        co_return;
    // Both outcomes clear the mark. After a failure, showTodos redraws from the unchanged m_data,
    // which restores the box's stored state and enables it again.
    m_todoInFlight.remove(id);
    if (!success) {
        showTodos();
    } else {
        // After success the boxes stay disabled until the reload's showData redraws them with the
        // new to-dos.
        reload();
    }
    Q_EMIT todoUpdated(success);
}

// --- links

bool WorkbenchView::pageIsBuilt(const QString& path) const {
    // Without a router or with an empty path, nothing counts as built.
    if (!m_router || path.isEmpty())
        return false;
    // The path must resolve to a known route whose page view exists and is registered in the
    // shared registry.
    const core::ResolvedRoute resolved = m_router->table().resolve({path, {}});
    if (!resolved.known)
        return false;
    const core::PageSelection page = core::selectPage(resolved.route);
    return page.view != core::PageView::None &&
           core::PageViewRegistry::shared().contains(page.view);
}

void WorkbenchView::markUnavailable(QPushButton* button, const QString& label,
                                    const QString& path) {
    // "导出流水" exports on the page itself.
    const bool available = label == u"导出流水" || pageIsBuilt(path);
    button->setEnabled(available);
    button->setToolTip(available ? QString() : notYetText(label));
    if (!available)
        button->setAccessibleDescription(notYetText(label));
}

void WorkbenchView::navigate(const QString& path, const QString& label, const QString& address) {
    // Checked again here because a button's or row's state may have been set before the routes
    // were known to it.
    if (!pageIsBuilt(path)) {
        ui::toastInfo(this, notYetText(label));
        return;
    }
    // Listeners hear the full address before the router switches to it.
    Q_EMIT navigated(address);
    if (m_router)
        m_router->push(address);
}

void WorkbenchView::openLink(LinkTarget target, const QString& status) {
    if (target == LinkTarget::None)
        return;
    // The address adds the percent-encoded query to the path. The path itself is passed as the
    // label, so an unbuilt target's toast names the path.
    const WorkbenchLink link = linkFor(target, linkContext(), status);
    navigate(link.path, link.path, link.address());
}

void WorkbenchView::triggerAction(const QString& label) {
    // This action exports from this page instead of navigating anywhere.
    if (label == u"导出流水") {
        exportFlow();
        return;
    }
    const QString route = actionRoute(label);
    if (route.isEmpty()) {
        ui::toastWarning(this, u"暂未找到“%1”对应的业务入口"_s.arg(label));
        return;
    }
    // The route serves as both the page to check and the address to open.
    navigate(route, label, route);
}

QCoro::Task<void> WorkbenchView::exportFlow() {
    const QPointer<WorkbenchView> self(this);
    WorkbenchRequest request = currentRequest();
    // The current status is always used here, while currentRequest only fills it on the finance
    // workbench.
    request.status = m_status;
    try {
        const QList<QJsonObject> records = co_await fetchFinanceFlow(m_context.api(), request);
        if (!self)
            co_return;
        // An empty result reports failure without asking for a file.
        if (records.isEmpty()) {
            const QString message = u"当前筛选条件下没有可导出的收支流水"_s;
            ui::toastWarning(this, message);
            Q_EMIT exported(false, message);
            co_return;
        }
        const QList<modules::CsvRow> rows = financeFlowCsvRows(records);
        const bool saved = co_await modules::saveRowsAsCsv(
            m_context, financeFlowFileName(core::todayInUtc()), rows);
        if (!self)
            co_return;
        // When saving reports false, neither a toast nor exported is sent.
        if (saved) {
            const QString message = u"已导出 %1 条收支流水"_s.arg(records.size());
            ui::toastSuccess(this, message);
            Q_EMIT exported(true, message);
        }
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        const QString message = messageOr(error, u"导出收支流水失败"_s);
        ui::toastError(this, message);
        Q_EMIT exported(false, message);
    }
}

}  // namespace xianyue::workbench
