/*
 * Builds the departure windows and the openers that fill them. An opener on a main-window page
 * loads a departure through DepartureStore and packs it into a JSON payload with the product and
 * employee options and the export permission. It then asks the host for a dialog window of kind
 * tour-departure, and when that yields nothing it shows the same TourDepartureWindowView in an
 * in-page dialog. The view picks its content from the payload's mode; outside the main window its
 * actions are relayed to the main window. The tourist window saves through that relay and sends
 * the updated departure back to the window that opened it, whose record dialog listens for it.
 */
#include "client/tours/views/tour_departure_windows.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_window_views.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/tours/departure_actions.h"
#include "client/tours/product_record.h"
#include "client/tours/views/capacity_dialog.h"
#include "client/tours/views/departure_calendar.h"
#include "client/tours/views/departure_ledger_view.h"
#include "client/tours/views/departure_record_dialog.h"
#include "client/tours/views/form_parts.h"
#include "client/tours/views/product_departures_view.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"
#include "host/event_hub.h"

#include <QJsonArray>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// Both sides use this event name: the tourist window emits it to its origin label after a save,
// and a departure window outside the main window listens for it to refresh its record dialog.
const QString kSecondaryResultEvent = u"departure:tourist-window:result"_s;

// Serialises the options for a payload; productOptionsOf below reads them back inside the window,
// so the two must keep the same JSON shape.
QJsonArray productOptionsJson(const QList<DepartureProductOption>& options) {
    QJsonArray list;
    for (const DepartureProductOption& option : options)
        list.append(option.toJson());
    return list;
}

QJsonArray employeeOptionsJson(const QList<EmployeeOption>& options) {
    QJsonArray list;
    for (const EmployeeOption& option : options)
        list.append(employeeOptionJson(option));
    return list;
}

// A missing or non-array value gives an empty list, because toArray returns an empty array for it.
QList<DepartureProductOption> productOptionsOf(const QJsonValue& value) {
    QList<DepartureProductOption> options;
    for (const QJsonValue entry : value.toArray())
        options.append(DepartureProductOption::fromJson(entry.toObject()));
    return options;
}

// Mirror of employeeOptionsJson; entries that are not objects become default options read from an
// empty object.
QList<EmployeeOption> employeeOptionsOf(const QJsonValue& value) {
    QList<EmployeeOption> options;
    for (const QJsonValue entry : value.toArray())
        options.append(employeeOptionFromJson(entry.toObject()));
    return options;
}

// Window geometry per mode: size and minimum apply to a host window, inPageWidth only to the
// in-page fallback dialog.
struct Shape {
    QString title;
    QSize size;
    QSize minimum;
    int inPageWidth;
};

// Mode is checked before tab, so tab matters only for detail and unrecognised modes. Example: mode
// detail with tab tourists falls to the last line and gets 1160x800, while tab basic or an empty
// tab gets the shorter 1160x500. These are the same two sizes resizeForTab switches between.
Shape shapeOf(const QString& mode, const QString& tab, const QString& productName) {
    if (mode == u"finance")
        return {u"团期经营账"_s, {1200, 820}, {960, 680}, 1100};
    if (mode == u"capacity")
        return {u"容量确认"_s, {1040, 720}, {860, 580}, 1000};
    if (mode == u"calendar")
        return {u"团期日历"_s, {1120, 800}, {900, 680}, 1080};
    if (mode == u"product-list")
        return {productName + u" - 团期"_s, {1120, 760}, {860, 580}, 1080};
    if (mode == u"create")
        return {u"新增团期"_s, {1160, 800}, {860, 620}, 1000};
    if (mode == u"edit")
        return {u"编辑团期"_s, {1160, 800}, {860, 620}, 1000};
    if (tab == u"basic" || tab.isEmpty())
        return {u"团期详情"_s, {1160, 500}, {900, 440}, 1000};
    return {u"团期详情"_s, {1160, 800}, {860, 620}, 1000};
}

// Returns whether the host opened a window; callers treat false as the cue to fall back to
// openInPage. The mode is written into the payload because the window view chooses its content
// from it.
bool openWindow(core::WindowContext& context, const QString& mode, QJsonObject payload,
                const QString& tab, const QString& productName = {}) {
    const Shape shape = shapeOf(mode, tab, productName);
    payload.insert(u"mode"_s, mode);
    core::DialogWindowRequest request;
    request.kind = kDepartureDialogKind.toString();
    request.title = shape.title;
    request.payload = payload;
    request.size = shape.size;
    request.minimumSize = shape.minimum;
    return core::openDialogWindow(context, request).has_value();
}

// Shows the same window view inside the page. Connecting done to accept lets the content's close
// requests close the in-page dialog, as they close the host window in the registered factories.
void openInPage(QWidget* anchor, core::WindowContext& context, const QString& mode,
                QJsonObject payload, const QString& tab, const QString& productName = {}) {
    payload.insert(u"mode"_s, mode);
    auto* view = new TourDepartureWindowView(context, payload);
    const Shape shape = shapeOf(mode, tab, productName);
    auto* dialog = ui::InWindowDialog::openWith(anchor, shape.title, view, shape.inPageWidth);
    QObject::connect(view, &TourDepartureWindowView::done, dialog, &ui::InWindowDialog::accept);
}

// Payload shared by the record, finance and capacity openers. It holds the departure, the tab to
// open on, the store's current option lists and the export permission. That permission is
// evaluated here in the opener's context, so the window reads it from the payload.
QJsonObject recordPayload(core::WindowContext& context, const DepartureRecord& departure,
                          const QString& tab) {
    DepartureStore& store = context.store<DepartureStore>();
    return {{u"departure"_s, departure.toJson()},
            {u"initialTab"_s, tab},
            {u"productOptions"_s, productOptionsJson(store.productOptions())},
            {u"employeeOptions"_s, employeeOptionsJson(store.employeeOptions())},
            {u"canExport"_s, core::hasPermission(context.store<core::SessionStore>().user(),
                                                 u"tour_departure.export"_s)}};
}

}  // namespace

// --- the departure window

TourDepartureWindowView::TourDepartureWindowView(core::WindowContext& context,
                                                 const QJsonValue& payload, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"tourDepartureWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QJsonObject object = payload.toObject();
    m_mode = object.value(u"mode"_s).toString();
    // The main window acts on the store directly; any other window gets actions that relay each
    // request to the main window.
    m_actions =
        context.isMainWindow() ? storeDepartureActions(context) : relayDepartureActions(context);
    m_productOptions = productOptionsOf(object.value(u"productOptions"_s));
    m_employeeOptions = employeeOptionsOf(object.value(u"employeeOptions"_s));
    m_canExport = object.value(u"canExport"_s).toBool();
    const QJsonObject departureJson = object.value(u"departure"_s).toObject();
    const DepartureRecord departure = DepartureRecord::fromJson(departureJson);
    // An empty departure object never counts. A record without an id counts only for create, where
    // the opener builds a fresh record that has no id yet.
    const bool hasDeparture =
        !departureJson.isEmpty() && (!departure.id.isEmpty() || m_mode == u"create");

    // Branches are tried in order, each needing its own data. A known mode whose data is missing
    // leaves m_content null and falls to the empty state below.
    if ((m_mode == u"detail" || m_mode == u"edit" || m_mode == u"create") && hasDeparture) {
        DepartureDialogInput input;
        input.mode = m_mode == u"create" ? DepartureDialogMode::Create
                     : m_mode == u"edit" ? DepartureDialogMode::Edit
                                         : DepartureDialogMode::Detail;
        input.departure = departure;
        // Defaults to basic when the payload carries no initialTab, which matches the short basic
        // size chosen by shapeOf.
        input.initialTab = object.value(u"initialTab"_s).toString(u"basic"_s);
        input.productOptions = m_productOptions;
        input.employeeOptions = m_employeeOptions;
        input.canExport = m_canExport;
        // True only outside the main window; there, saved tourists come back through the event
        // listened for below.
        input.touristFormInWindow = !context.isMainWindow();
        auto* dialog = new TourDepartureRecordDialog(context, input, *m_actions, this);
        connect(dialog, &TourDepartureRecordDialog::closeRequested, this,
                [this] { Q_EMIT done(); });
        // Only a save from a dialog titled 创建团期 closes the window; other saves keep the dialog
        // open for further editing.
        connect(dialog, &TourDepartureRecordDialog::saved, this,
                [this, dialog](const DepartureRecord&) {
                    if (dialog->title() == u"创建团期")
                        Q_EMIT done();
                });
        connect(dialog, &TourDepartureRecordDialog::tabChanged, this,
                &TourDepartureWindowView::resizeForTab);
        // Tourists saved in a tourist window come back here.
        if (host::EventHub* events = context.events(); events && !context.isMainWindow()) {
            // The listener is tied to this view, not the dialog, so the QPointer lets it skip
            // events once the dialog is gone.
            QPointer<TourDepartureRecordDialog> target(dialog);
            events->listen(context.label(), core::windowEventName(kSecondaryResultEvent), this,
                           [target](const host::HostEvent& event) {
                               const QJsonObject answer = event.payload.toObject();
                               const DepartureRecord updated = DepartureRecord::fromJson(
                                   answer.value(u"departure"_s).toObject());
                               // Answers for other departures are ignored, so several departure
                               // windows can listen to the same event name.
                               if (target && updated.id == target->departure().id)
                                   target->showDeparture(updated);
                           });
        }
        m_content = dialog;
    } else if (m_mode == u"finance" && hasDeparture) {
        auto* ledger = new DepartureLedgerView(context, departure, *m_actions, this);
        connect(ledger, &DepartureLedgerView::closeRequested, this, [this] { Q_EMIT done(); });
        m_content = ledger;
        // A finance window loads its ledger at once.
        if (!departure.finance)
            ledger->loadInitially();
    } else if (m_mode == u"capacity" && hasDeparture) {
        auto* capacity =
            new CapacityConfirmationDialog(departure, *m_actions, context.isMainWindow(), this);
        connect(capacity, &CapacityConfirmationDialog::closeRequested, this,
                [this] { Q_EMIT done(); });
        m_content = capacity;
    } else if (m_mode == u"calendar" && object.value(u"departures"_s).isArray()) {
        QList<DepartureRecord> departures;
        // Records arrive slimmed by openDepartureCalendar, so they carry no tourists, agencies,
        // capacity orders or finance.
        for (const QJsonValue entry : object.value(u"departures"_s).toArray())
            departures.append(DepartureRecord::fromJson(entry.toObject()));
        auto* calendar = new DepartureCalendarView(departures, this);
        // Choosing a departure goes through openDetail, which decides whether to open it here or
        // ask the main window.
        connect(calendar, &DepartureCalendarView::departureChosen, this,
                [this](const QString& id) { openDetail(id); });
        m_content = calendar;
    } else if (m_mode == u"product-list" && object.value(u"product"_s).isObject()) {
        auto* list = new ProductDeparturesView(
            context, DepartureProductOption::fromJson(object.value(u"product"_s).toObject()),
            m_productOptions, m_employeeOptions, object.value(u"canCreate"_s).toBool(), this);
        m_content = list;
        // The product list fetches its departures right after it is built.
        list->reload();
    }
    // Unrecognised modes and missing data end here. Clearing m_mode makes mode() report empty and
    // keeps resizeForTab from acting.
    if (!m_content) {
        m_mode.clear();
        m_content = ui::buildWindowEmptyState(this, u"未找到团期数据"_s);
    }
    layout->addWidget(m_content);
}

TourDepartureWindowView::~TourDepartureWindowView() = default;

// Only a detail view in a window of its own is resized; the main window and in-page dialogs are
// left alone. Tab basic gives 1160x500 with minimum 900x440, and any other tab gives 1160x800 with
// minimum 900x620. The window is then recentred on its screen's available area.
void TourDepartureWindowView::resizeForTab(const QString& tab) {
    // window() returns this when the view has no top-level ancestor yet, which the check below
    // treats as nothing to resize.
    QWidget* window = this->window();
    if (!window || window == this || !window->isWindow() || m_mode != u"detail" ||
        m_context.isMainWindow())
        return;
    const bool basic = tab == u"basic";
    window->setMinimumSize(basic ? QSize(900, 440) : QSize(900, 620));
    window->resize(basic ? QSize(1160, 500) : QSize(1160, 800));
    if (QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - window->rect().center());
    }
}

QCoro::Task<void> TourDepartureWindowView::openDetail(QString departureId) {
    // In a window the calendar asks the main window's page to open the detail; in the page the
    // opener runs here.
    if (m_context.isMainWindow()) {
        co_await openDepartureRecord(this, m_context, u"detail"_s, departureId, u"basic"_s);
        co_return;
    }
    // Without an event hub the main window cannot be reached, and the choice has no effect.
    if (host::EventHub* events = m_context.events()) {
        // Sends the chosen id to the window labelled main, with this window's label as sender.
        events->emitTo(u"main"_s, core::windowEventName(u"departure:open-detail"),
                       QJsonObject{{u"departureID"_s, departureId}}, m_context.label());
    }
}

// --- the tourist window

TourDepartureSecondaryWindowView::TourDepartureSecondaryWindowView(core::WindowContext& context,
                                                                   const QJsonValue& payload,
                                                                   QWidget* parent)
    : QWidget(parent), m_context(context), m_actions(relayDepartureActions(context)) {
    setObjectName(u"tourDepartureSecondaryWindow"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QJsonObject object = payload.toObject();
    m_departureId = object.value(u"departureID"_s).toString();
    m_originLabel = object.value(u"originWindowLabel"_s).toString();
    // isNew defaults to true when the payload omits it, so the form opens for adding a tourist.
    m_isNew = object.value(u"isNew"_s).toBool(true);
    // Both a departure id and a tourist object are required; without them only the empty state is
    // shown and save can never run.
    if (m_departureId.isEmpty() || !object.value(u"value"_s).isObject()) {
        m_content = ui::buildWindowEmptyState(this, u"未找到团期数据"_s);
        layout->addWidget(m_content);
        return;
    }
    auto* heading = new QLabel(m_isNew ? u"添加游客"_s : u"编辑游客"_s, this);
    heading->setObjectName(u"pageTitle"_s);
    heading->setContentsMargins(20, 16, 20, 0);
    auto* note = new QLabel(u"团期资源信息将同步回当前团期详情。"_s, this);
    note->setObjectName(u"pageDescription"_s);
    note->setContentsMargins(20, 0, 20, 0);
    layout->addWidget(heading);
    layout->addWidget(note);
    auto* form = new TouristForm(RosterTourist::fromJson(object.value(u"value"_s).toObject()),
                                 m_isNew, true, {}, this);
    connect(form, &TouristForm::closeRequested, this, [this] { Q_EMIT done(); });
    connect(form, &TouristForm::submitted, this,
            [this](const RosterTourist& tourist) { save(tourist); });
    m_content = form;
    layout->addWidget(form, 1);
}

TourDepartureSecondaryWindowView::~TourDepartureSecondaryWindowView() = default;

QCoro::Task<void> TourDepartureSecondaryWindowView::save(RosterTourist tourist) {
    // The window can close while the relayed request is pending; self is checked after the await
    // before any widget is touched.
    QPointer<TourDepartureSecondaryWindowView> self(this);
    // An empty window label is treated as not ready: the warning is shown and nothing is sent.
    if (m_context.label().isEmpty()) {
        ui::toastWarning(this, u"桌面窗口通信尚未就绪，请稍后重试"_s);
        co_return;
    }
    // The constructor returns before creating a form when data is missing, and submitted is
    // connected only to a form, so this cast succeeds whenever save runs.
    auto* form = qobject_cast<TouristForm*>(m_content);
    if (form)
        form->setBusy(true);
    DepartureRecord updated;
    QString failure;
    try {
        auto awaited = co_await m_actions->saveTourist(m_departureId, tourist, m_isNew);
        updated = std::move(awaited);
    } catch (const core::RelayError& error) {
        // NotSent means the request never left this window, so a connection hint replaces the
        // message; other relay errors show their own text.
        failure = error.reason() == core::RelayError::Reason::NotSent
                      ? u"无法提交团期资源操作，请检查桌面端连接后重试"_s
                      : error.message();
    } catch (const core::ApiRequestError& error) {
        // A blank or whitespace-only message falls back to a generic save failure.
        failure = error.message().trimmed().isEmpty() ? u"团期资源保存失败"_s : error.message();
    }
    if (!self)
        co_return;
    // Busy is cleared before any error is reported, so the user can submit again after a failure.
    if (form)
        form->setBusy(false);
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        co_return;
    }
    // Skipped without a hub or an origin label. The save has already succeeded, so the success
    // toast and done still follow.
    if (host::EventHub* events = m_context.events(); events && !m_originLabel.isEmpty()) {
        events->emitTo(m_originLabel, core::windowEventName(kSecondaryResultEvent),
                       QJsonObject{{u"departure"_s, updated.toJson()}}, m_context.label());
    }
    ui::toastSuccess(this, u"游客信息已保存"_s);
    Q_EMIT done();
}

// --- openers

QCoro::Task<void> openDepartureRecord(QWidget* anchor, core::WindowContext& context, QString mode,
                                      QString departureId, QString initialTab) {
    // Without an anchor (a request of another window) there is no page to fall back to.
    const bool anchored = anchor != nullptr;
    // guard tracks the anchor widget and alive tracks the context across the awaits; either can be
    // destroyed while the store request runs.
    QPointer<QWidget> guard(anchor);
    QPointer<core::WindowContext> alive(&context);
    DepartureStore& store = context.store<DepartureStore>();
    DepartureRecord departure;
    try {
        if (mode == u"create") {
            // Create fetches no record: it loads the reference lists, then builds a blank
            // departure dated today in Shanghai.
            co_await store.ensureReferences();
            departure = newDeparture(core::todayInShanghai());
        } else {
            auto awaited = co_await store.loadDetail(departureId);
            departure = std::move(awaited);
        }
    } catch (const core::ApiRequestError& error) {
        // The error toast needs a live anchor; with a null or destroyed anchor the failure is
        // dropped silently.
        if (guard)
            ui::toastError(
                anchor,
                mode == u"create"
                    ? (error.message().isEmpty() ? u"加载团期创建所需资料失败"_s : error.message())
                    : (error.message().isEmpty() ? u"加载团期详情失败"_s : error.message()));
        co_return;
    }
    // An anchored request stops once its widget is gone; any request stops once the context is
    // gone. An unanchored request continues while the context lives.
    if ((anchored && !guard) || !alive)
        co_return;
    const QJsonObject payload = recordPayload(context, departure, initialTab);
    // The page fallback needs a live anchor; an unanchored request whose window fails to open
    // simply ends.
    if (!openWindow(context, mode, payload, initialTab) && guard)
        openInPage(anchor, context, mode, payload, initialTab);
}

// Loads the detail, then the ledger separately. A ledger failure only warns, and the window opens
// without finance; its constructor then sees no finance and loads the ledger itself.
QCoro::Task<void> openDepartureFinance(QWidget* anchor, core::WindowContext& context,
                                       QString departureId) {
    QPointer<QWidget> guard(anchor);
    DepartureStore& store = context.store<DepartureStore>();
    DepartureRecord departure;
    try {
        auto awaited = co_await store.loadDetail(departureId);
        departure = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        if (guard)
            ui::toastError(anchor,
                           error.message().isEmpty() ? u"加载团期详情失败"_s : error.message());
        co_return;
    }
    if (!guard)
        co_return;
    try {
        auto awaited = co_await store.loadFinance(departureId);
        departure.finance = std::move(awaited);
    } catch (const core::ApiRequestError&) {
        if (guard)
            ui::toastWarning(anchor, u"经营账明细暂时无法加载，可在经营账中刷新重试"_s);
    }
    if (!guard)
        co_return;
    const QJsonObject payload = recordPayload(context, departure, u"basic"_s);
    // No await lies between the guard check above and this line, so the anchor is still alive for
    // the fallback.
    if (!openWindow(context, u"finance"_s, payload, {}))
        openInPage(anchor, context, u"finance"_s, payload, {});
}

// The permission is checked before any request; without tour_departure.capacity_confirm nothing is
// loaded.
QCoro::Task<void> openDepartureCapacity(QWidget* anchor, core::WindowContext& context,
                                        QString departureId) {
    QPointer<QWidget> guard(anchor);
    if (!core::hasPermission(context.store<core::SessionStore>().user(),
                             u"tour_departure.capacity_confirm"_s)) {
        ui::toastWarning(anchor, u"当前账号暂无确认团期容量权限"_s);
        co_return;
    }
    DepartureRecord departure;
    try {
        auto awaited = co_await context.store<DepartureStore>().loadDetail(departureId);
        departure = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        if (guard)
            ui::toastError(anchor,
                           error.message().isEmpty() ? u"加载团期详情失败"_s : error.message());
        co_return;
    }
    if (!guard)
        co_return;
    const QJsonObject payload = recordPayload(context, departure, u"basic"_s);
    if (!openWindow(context, u"capacity"_s, payload, {}))
        openInPage(anchor, context, u"capacity"_s, payload, {});
}

// Synchronous: the calendar uses the records the caller already holds instead of reloading them.
void openDepartureCalendar(QWidget* anchor, core::WindowContext& context,
                           const QList<DepartureRecord>& departures) {
    QJsonArray list;
    for (const DepartureRecord& d : departures) {
        // The calendar needs the facts of its cells only.
        DepartureRecord slim = d;
        slim.tourists.clear();
        slim.agencies.clear();
        slim.capacityOrders.clear();
        slim.finance.reset();
        list.append(slim.toJson());
    }
    // openWindow adds mode calendar; the view requires it together with this departures array.
    const QJsonObject payload{{u"departures"_s, list}};
    if (!openWindow(context, u"calendar"_s, payload, {}))
        openInPage(anchor, context, u"calendar"_s, payload, {});
}

// Checks the view permission and the product id, loads the references, then opens the product's
// departures titled from the option's label.
QCoro::Task<void> openProductDepartures(QWidget* anchor, core::WindowContext& context,
                                        QJsonObject product) {
    QPointer<QWidget> guard(anchor);
    const core::CurrentUser& user = context.store<core::SessionStore>().user();
    if (!core::hasPermission(user, u"tour_departure.view"_s)) {
        ui::toastWarning(anchor, u"当前账号暂无查看团期权限"_s);
        co_return;
    }
    const QString id = productId(product);
    if (id.isEmpty()) {
        ui::toastWarning(anchor, u"未找到线路编号，无法加载团期"_s);
        co_return;
    }
    DepartureStore& store = context.store<DepartureStore>();
    try {
        co_await store.ensureReferences();
    } catch (const core::ApiRequestError&) {
        if (guard)
            ui::toastError(anchor, u"加载团期创建所需资料失败"_s);
        co_return;
    }
    if (!guard)
        co_return;
    // Prefers the store's option for this id; otherwise one is built from the product JSON with
    // days raised to at least 1. Example: a product reporting 0 days gives a one-day option.
    DepartureProductOption option = store.productOption(id).value_or(DepartureProductOption{
        id, productName(product), product.value(u"departure_city"_s).toString(),
        std::max(1, productDays(product)), productDefaultPrice(product)});
    const QJsonObject payload{
        {u"product"_s, option.toJson()},
        {u"productOptions"_s, productOptionsJson(store.productOptions())},
        {u"employeeOptions"_s, employeeOptionsJson(store.employeeOptions())},
        {u"canCreate"_s, core::hasPermission(user, u"tour_departure.create"_s)}};
    // When the host has an event hub but the window still failed, the warning sends the user to
    // the plan page instead of an in-page list. Only without a hub is the list shown in the page.
    if (!openWindow(context, u"product-list"_s, payload, {}, option.label)) {
        if (context.events()) {
            ui::toastWarning(anchor, u"团期窗口打开失败，请在团期计划中继续操作"_s);
            co_return;
        }
        openInPage(anchor, context, u"product-list"_s, payload, {}, option.label);
    }
}

// Registers one factory per kind; in each, done closes the host window that holds the view.
void registerTourDepartureWindows() {
    core::registerDialogWindowView(
        kDepartureDialogKind.toString(),
        [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            auto* view = new TourDepartureWindowView(context, payload);
            // The view is the connection's context, so the connection ends when the view is
            // destroyed.
            QObject::connect(view, &TourDepartureWindowView::done, view,
                             [view] { view->window()->close(); });
            return view;
        });
    core::registerDialogWindowView(
        kDepartureSecondaryDialogKind.toString(),
        [](core::WindowContext& context, const QJsonValue& payload) -> QWidget* {
            auto* view = new TourDepartureSecondaryWindowView(context, payload);
            QObject::connect(view, &TourDepartureSecondaryWindowView::done, view,
                             [view] { view->window()->close(); });
            return view;
        });
}

}  // namespace xianyue::tours::views
