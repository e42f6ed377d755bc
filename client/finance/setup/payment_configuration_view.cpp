/*
 * Runs the payment configuration page: up to three tabs (channel integrations, payment
 * transactions and callback records), each added only if the current user holds its view right,
 * and each a ListPageFrame in a stacked widget whose PagedListController asks for pages through
 * loadRequested. The load coroutines fetch pages through PaymentRequests, drop stale answers with
 * a per-tab sequence counter and the controller's ticket, and then rebuild the table rows from the
 * cached lists. Channel actions open a separate dialog window when running in the main window, and
 * otherwise open an overlay over the page. Submissions from either route arrive in handle(), which
 * sends saves, callback-address loads and detail closes to their coroutines. Every write first
 * refetches the platform status and caches it in m_status.
 */
#include "client/finance/setup/payment_configuration_view.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/session/session_store.h"
#include "client/core/window/window_context.h"
#include "client/finance/setup/payment_integration_form.h"
#include "client/finance/setup/payment_labels.h"
#include "client/finance/setup/payment_windows.h"
#include "client/modules/dialogs/module_action_in_page.h"
#include "client/modules/dialogs/module_action_submissions.h"
#include "client/modules/dialogs/module_action_window.h"
#include "client/modules/dialogs/weighty_confirmation.h"
#include "client/ui/data_table.h"
#include "client/ui/filter_bar.h"
#include "client/ui/list_page_frame.h"
#include "client/ui/modal_overlay.h"
#include "client/ui/page_header.h"
#include "client/ui/paged_list_controller.h"
#include "client/ui/table_model.h"
#include "client/ui/table_roles.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::finance::setup {
namespace {

// These tab keys also key m_frames, m_errors, m_loadedOnce and m_sequence, so a tab counts as
// built exactly when addFrame registered a frame under its key.
const QString kChannels = u"channels"_s;
const QString kTransactions = u"transactions"_s;
const QString kCallbacks = u"callbacks"_s;
// The single right checked for creating, editing, disabling, deleting and saving channel
// integrations, and for the create button's visibility.
const QString kConfigure = u"payment.channel.configure"_s;

// Uses the server's message unless it is empty or whitespace, in which case the caller's fallback
// is used; a non-blank message is returned untrimmed.
QString failureText(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// Whitespace-only or empty text becomes "-", so a blank masked field still fills its cell and its
// detail row.
QString orDash(const QString& text) {
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

QString textOf(const QJsonObject& row, QStringView key) {
    return core::json::firstText(row, {key});
}

// Returned by the submission callbacks when the view has already been destroyed, so the caller
// still receives a failed ActionResult rather than calling through a dead pointer.
QCoro::Task<modules::ActionResult> pageClosed() {
    co_return modules::ActionResult{false, u"支付配置页面已关闭，请重新打开后再试"_s, {}};
}

// The scene text depends only on newOrderEnabled; the table column and the detail dialog both use
// it, so they always agree.
QString receivingScene(const ChannelApplication& application) {
    return application.newOrderEnabled ? u"订单收款"_s : u"订单收款（暂未启用）"_s;
}

}  // namespace

// Builds the header, the tab bar and the stack, then one frame per view right held at this moment,
// always in the order channels, transactions, callbacks. The tab list is not rebuilt later when
// rights change; only may() rechecks rights on later actions.
PaymentConfigurationView::PaymentConfigurationView(core::WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(u"PaymentConfigurationView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new ui::DesktopPageHeader(
        u"支付配置"_s, u"维护企业商户接入、线上收款流水和回调处理摘要。"_s, this);
    QPushButton* refreshButton = header->addAction(u"刷新"_s);
    refreshButton->setAccessibleName(u"刷新"_s);
    connect(refreshButton, &QPushButton::clicked, this, &PaymentConfigurationView::refresh);
    layout->addWidget(header);
    m_tabs = new ui::ValueTabs(this);
    m_tabs->setAccessibleName(u"支付配置分类"_s);
    layout->addWidget(m_tabs);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    QList<ui::SelectOption> tabs;
    const core::CurrentUser user = m_context.store<core::SessionStore>().user();
    if (core::hasPermission(user, u"payment.channel.view"_s)) {
        tabs.append({u"支付接入"_s, kChannels});
        buildChannelsTab();
    }
    if (core::hasPermission(user, u"payment.transaction.view"_s)) {
        tabs.append({u"支付流水"_s, kTransactions});
        buildTransactionsTab();
    }
    if (core::hasPermission(user, u"payment.callback.view"_s)) {
        tabs.append({u"回调记录"_s, kCallbacks});
        buildCallbacksTab();
    }
    m_tabs->setTabs(tabs);
    connect(m_tabs, &ui::ValueTabs::currentValueChanged, this, &PaymentConfigurationView::showTab);
    // The submission relay outlives no one but may fire late, so it holds a QPointer and answers
    // pageClosed() once the view is gone.
    const QPointer<PaymentConfigurationView> self(this);
    new modules::ModuleActionSubmissions(
        m_context, kPaymentConfigurationPage.toString(),
        [self](modules::ActionDialogPayload dialog, QJsonObject values) {
            return self ? self->handle(std::move(dialog), std::move(values)) : pageClosed();
        },
        this);
    // With no view right at all no tab is shown and nothing is loaded; otherwise showing the first
    // tab starts its first load.
    if (!tabs.isEmpty())
        showTab(tabs.first().value);
}

// Reads the current user on every call, so a right taken away after the page was built is honored
// by later actions.
bool PaymentConfigurationView::may(const QString& code) const {
    return core::hasPermission(m_context.store<core::SessionStore>().user(), code);
}

// Lists only the built tabs, in the fixed channels, transactions, callbacks order, whatever order
// the tab bar shows.
QStringList PaymentConfigurationView::tabValues() const {
    QStringList values;
    for (const QString& tab : {kChannels, kTransactions, kCallbacks}) {
        if (m_frames.contains(tab))
            values.append(tab);
    }
    return values;
}

QString PaymentConfigurationView::currentTab() const {
    return m_tabs->currentValue();
}

// Each frame gets a hidden error row above its list, with a retry button wired to reload the
// current page. The frame and its error label are registered under the tab key before it is
// returned, because showLoadError looks the label up by that key.
ui::ListPageFrame* PaymentConfigurationView::addFrame(const QString& tab, const QString& title) {
    // The title names the frame's scroll area for screen readers; the page header shows it.
    auto* frame = new ui::ListPageFrame(title, QString(), m_stack);
    frame->header()->hide();
    // Offers page sizes 10, 20, 50 and 100 and starts at 20.
    frame->controller()->setPageSizes({10, 20, 50, 100});
    frame->controller()->setInitialPageSize(20);
    auto* errorRow = new QWidget(frame);
    auto* errorLayout = new QHBoxLayout(errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    auto* error = new QLabel(errorRow);
    error->setStyleSheet(u"color: #b91c1c;"_s);
    auto* retry = new QPushButton(u"重试"_s, errorRow);
    retry->setAccessibleName(u"重试"_s);
    errorLayout->addWidget(error, 1);
    errorLayout->addWidget(retry);
    // The row stays hidden until showLoadError receives a non-empty message.
    errorRow->hide();
    frame->addSectionAboveList(errorRow);
    connect(retry, &QPushButton::clicked, frame->controller(), &ui::PagedListController::reload);
    m_errors.insert(tab, error);
    m_frames.insert(tab, frame);
    m_stack->addWidget(frame);
    return frame;
}

// The channels tab also holds m_notice, which is shown only while the platform status says
// payments are disabled, and the create button, whose visibility is set here from the configure
// right and refreshed on every showChannels.
void PaymentConfigurationView::buildChannelsTab() {
    ui::ListPageFrame* frame = addFrame(kChannels, u"支付接入"_s);
    frame->setListHeading(u"支付接入"_s, u"共 0 条企业商户接入配置"_s);
    m_notice = new QLabel(frame);
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(
        u"background: #fffbeb; color: #92400e; border-radius: 6px; padding: 10px;"_s);
    m_notice->hide();
    frame->addSectionAboveList(m_notice);
    m_create = new QPushButton(u"新增支付接入"_s, frame);
    m_create->setAccessibleName(u"新增支付接入"_s);
    m_create->setProperty("variant", u"primary"_s);
    m_create->setVisible(may(kConfigure));
    // An empty optional tells openIntegration to create a new integration instead of editing one.
    connect(m_create, &QPushButton::clicked, this, [this] { openIntegration(std::nullopt); });
    frame->addTabRowWidget(m_create);
    const QList<ui::TableColumn> columns = {{u"platform"_s, u"支付平台"_s, Qt::AlignLeft, 120},
                                            {u"name"_s, u"接入名称"_s, Qt::AlignLeft, 160},
                                            {u"mode"_s, u"商户模式"_s, Qt::AlignLeft, 130},
                                            {u"merchant"_s, u"商户号"_s, Qt::AlignLeft, 130},
                                            {u"scene"_s, u"收款场景"_s, Qt::AlignLeft, 150},
                                            {u"status"_s, u"校验状态"_s, Qt::AlignLeft, 200},
                                            {u"updated"_s, u"最近更新"_s, Qt::AlignLeft, 170},
                                            {u"actions"_s, u"操作"_s, Qt::AlignLeft, 290}};
    frame->model()->setColumns(columns);
    ui::applyColumnLayout(*frame->table(), columns);
    frame->table()->setRowActions({{u"edit"_s, u"编辑"_s},
                                   {u"callback"_s, u"回调地址"_s},
                                   {u"disable"_s, u"停用"_s, true},
                                   {u"delete"_s, u"删除"_s, true},
                                   {u"detail"_s, u"详情"_s}});
    frame->setEmptyText(u"暂无支付接入配置"_s);
    // The controller's ticket is carried through to finishLoad, so the controller can refuse an
    // answer that no longer matches its request.
    connect(frame->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { loadChannels(page, size, ticket); });
    connect(frame->table(), &ui::DataTable::rowActionTriggered, this,
            &PaymentConfigurationView::onChannelAction);
}

// The platform filter starts with only the "all" choice; loadStatusAndPlatforms fills in one
// choice per known platform. An empty option value in either select means no filter.
void PaymentConfigurationView::buildTransactionsTab() {
    ui::ListPageFrame* frame = addFrame(kTransactions, u"支付流水"_s);
    frame->setListHeading(u"支付流水"_s, u"共 0 条符合当前条件的流水"_s);
    QList<ui::SelectOption> statuses = {{u"全部状态"_s, QString()}};
    for (const QString& status :
         {u"initiating"_s, u"created"_s, u"pending"_s, u"processing"_s, u"provider_paid"_s,
          u"paid"_s, u"closed"_s, u"replaced"_s, u"failed"_s})
        statuses.append({paymentStatusLabel(status), status});
    frame->filterBar()->setFilters(
        {{u"business_no"_s, u"业务单号"_s, ui::FilterKind::Keyword, u"请输入业务单号"_s},
         {u"platform"_s,
          u"支付渠道"_s,
          ui::FilterKind::Select,
          u"全部渠道"_s,
          {{u"全部渠道"_s, QString()}},
          true,
          QString()},
         {u"status"_s, u"支付状态"_s, ui::FilterKind::Select, u"全部状态"_s, statuses, true,
          QString()}});
    auto* search = new QPushButton(u"查询"_s, frame);
    search->setAccessibleName(u"查询"_s);
    search->setProperty("variant", u"primary"_s);
    // The search and reset buttons both call restart, and reset clears the filter values first.
    connect(search, &QPushButton::clicked, frame->controller(), &ui::PagedListController::restart);
    auto* reset = new QPushButton(u"重置"_s, frame);
    reset->setAccessibleName(u"重置"_s);
    connect(reset, &QPushButton::clicked, this, [frame] {
        frame->filterBar()->clearValues();
        frame->controller()->restart();
    });
    frame->addTabRowWidget(search);
    frame->addTabRowWidget(reset);
    // Only edits to the business number start a new query at once; changes to the two selects take
    // effect on the next search, reset or reload.
    connect(frame->filterBar(), &ui::FilterBar::valueChanged, frame,
            [frame](const QString& key, const QString&) {
                if (key == u"business_no"_s)
                    frame->controller()->restart();
            });
    const QList<ui::TableColumn> columns = {
        {u"business_no"_s, u"业务单号"_s, Qt::AlignLeft, 150},
        {u"platform"_s, u"支付渠道"_s, Qt::AlignLeft, 110},
        {u"amount"_s, u"应收金额"_s, Qt::AlignRight | Qt::AlignVCenter, 120},
        {u"transaction_no"_s, u"渠道交易号"_s, Qt::AlignLeft, 150},
        {u"account"_s, u"入账账户"_s, Qt::AlignLeft, 160},
        {u"status"_s, u"支付状态"_s, Qt::AlignLeft, 110},
        {u"sync"_s, u"业务同步"_s, Qt::AlignLeft, 100},
        {u"paid_at"_s, u"支付时间"_s, Qt::AlignLeft, 170},
        {u"created_at"_s, u"创建时间"_s, Qt::AlignLeft, 170},
        {u"actions"_s, u"操作"_s, Qt::AlignLeft, 80}};
    frame->model()->setColumns(columns);
    ui::applyColumnLayout(*frame->table(), columns);
    frame->table()->setRowActions({{u"detail"_s, u"详情"_s}});
    frame->setEmptyText(u"暂无支付流水数据"_s);
    connect(frame->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { loadTransactions(page, size, ticket); });
    // The row index points into m_transactions, which showTransactions renders in the same order.
    // The bounds check covers a click that arrives after a failed load has cleared the list.
    connect(frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString&, int row) {
                if (row < 0 || row >= m_transactions.size())
                    return;
                const QJsonObject t = m_transactions.at(row);
                const QString currency = textOf(t, u"currency");
                openDetail(
                    u"支付流水详情"_s,
                    {{u"业务单号"_s, textOf(t, u"business_no")},
                     {u"支付渠道"_s, platformLabel(textOf(t, u"platform_code"))},
                     {u"应收金额"_s,
                      transactionAmountText(
                          core::json::toInteger(t.value(u"amount_fen"_s)).value_or(0), currency)},
                     {u"币种"_s, currencyLabel(currency)},
                     {u"渠道交易号"_s, textOf(t, u"transaction_no_masked")},
                     {u"入账账户"_s, textOf(t, u"receiving_account_masked")},
                     {u"支付状态"_s, paymentStatusLabel(textOf(t, u"payment_status"))},
                     {u"业务同步状态"_s, businessSyncLabel(textOf(t, u"business_sync_status"))},
                     {u"支付时间"_s, paymentTimeText(textOf(t, u"paid_at"))},
                     {u"创建时间"_s, paymentTimeText(textOf(t, u"created_at"))}});
            });
}

// Same frame pattern as the transactions tab, without filters; the detail again reads the cached
// row by index, from m_callbacks.
void PaymentConfigurationView::buildCallbacksTab() {
    ui::ListPageFrame* frame = addFrame(kCallbacks, u"回调记录"_s);
    frame->setListHeading(u"回调记录"_s, u"共 0 条已归属当前租户的回调摘要"_s);
    const QList<ui::TableColumn> columns = {{u"platform"_s, u"支付渠道"_s, Qt::AlignLeft, 120},
                                            {u"verification"_s, u"验签结果"_s, Qt::AlignLeft, 130},
                                            {u"processing"_s, u"处理状态"_s, Qt::AlignLeft, 120},
                                            {u"match"_s, u"匹配结果"_s, Qt::AlignLeft, 120},
                                            {u"failure"_s, u"失败类别"_s, Qt::AlignLeft, 150},
                                            {u"received_at"_s, u"接收时间"_s, Qt::AlignLeft, 170},
                                            {u"actions"_s, u"操作"_s, Qt::AlignLeft, 80}};
    frame->model()->setColumns(columns);
    ui::applyColumnLayout(*frame->table(), columns);
    frame->table()->setRowActions({{u"detail"_s, u"详情"_s}});
    frame->setEmptyText(u"暂无回调记录"_s);
    connect(frame->controller(), &ui::PagedListController::loadRequested, this,
            [this](int page, int size, quint64 ticket) { loadCallbacks(page, size, ticket); });
    connect(frame->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString&, int row) {
                if (row < 0 || row >= m_callbacks.size())
                    return;
                const QJsonObject e = m_callbacks.at(row);
                openDetail(u"回调记录详情"_s,
                           {{u"支付渠道"_s, platformLabel(textOf(e, u"platform_code"))},
                            {u"验签结果"_s, verificationLabel(textOf(e, u"verification_status"))},
                            {u"处理状态"_s, processingLabel(textOf(e, u"processing_status"))},
                            {u"匹配结果"_s, matchLabel(textOf(e, u"match_status"))},
                            {u"失败类别"_s, failureCategoryLabel(textOf(e, u"failure_category"))},
                            {u"接收时间"_s, paymentTimeText(textOf(e, u"received_at"))}});
            });
}

// Unknown or unbuilt tabs are ignored. Each tab loads only on its first showing, and the flag is
// set before the load starts, so a failed first load is not retried by switching back; the retry
// button or refresh is needed.
void PaymentConfigurationView::showTab(const QString& tab) {
    ui::ListPageFrame* frame = m_frames.value(tab);
    if (!frame)
        return;
    // Updating the tab bar only when it differs avoids setting it again when the call came from
    // the bar itself, while still syncing it when the constructor picks the first tab.
    if (m_tabs->currentValue() != tab)
        m_tabs->setCurrentValue(tab);
    m_stack->setCurrentWidget(frame);
    if (m_loadedOnce.value(tab))
        return;
    m_loadedOnce.insert(tab, true);
    // The channels tab needs the platform status before listing, because a disabled platform shows
    // the notice instead of rows. The transactions tab needs the platform list only for its
    // filter, and fetches it only if it is still empty, which also happens after an earlier failed
    // fetch.
    if (tab == kChannels)
        loadStatusAndPlatforms(true);
    else {
        if (tab == kTransactions && m_platforms.isEmpty())
            loadStatusAndPlatforms(false);
        frame->controller()->restart();
    }
}

// On the channels tab, refresh refetches the status and then restarts or shows the notice. Other
// tabs reload their current page. With no tab built, the lookup returns null and nothing happens.
void PaymentConfigurationView::refresh() {
    const QString tab = currentTab();
    if (tab == kChannels)
        loadStatusAndPlatforms(true);
    else if (ui::ListPageFrame* frame = m_frames.value(tab))
        frame->controller()->reload();
}

// Refreshes the cached status, then the platform list. A failed platform fetch is swallowed and
// the previous m_platforms is kept. The transactions platform filter is rebuilt from whatever list
// is then held. Only when thenChannels is set and the channels tab exists does it go on to decide
// between the disabled notice and a channel reload.
QCoro::Task<void> PaymentConfigurationView::loadStatusAndPlatforms(bool thenChannels) {
    const QPointer<PaymentConfigurationView> self(this);
    PaymentRequests requests(m_context);
    const ConfigurationStatus status = co_await requests.status();
    // The view may have been destroyed while awaiting, so every member access after an await is
    // preceded by this check.
    if (!self)
        co_return;
    m_status = status;
    m_statusKnown = true;
    try {
        auto platforms = co_await requests.platforms();
        if (!self)
            co_return;
        m_platforms = std::move(platforms);
    } catch (const core::ApiRequestError&) {
        if (!self)
            co_return;
    }
    if (ui::ListPageFrame* transactions = m_frames.value(kTransactions)) {
        QList<ui::SelectOption> options = {{u"全部渠道"_s, QString()}};
        for (const PlatformCapability& platform : m_platforms)
            options.append({platform.displayName, platform.code});
        transactions->filterBar()->setChoices(u"platform"_s, options, u"全部渠道"_s, true);
    }
    if (!thenChannels || !m_frames.contains(kChannels))
        co_return;
    ui::ListPageFrame* frame = m_frames.value(kChannels);
    // The notice shows the status reason followed by the operator hint on a second line.
    if (!m_status.enabled) {
        m_notice->setText(m_status.reason + u"\n"_s + m_status.operatorHint);
        m_notice->show();
        // Bumping the sequence makes any channel load still in flight discard its answer when it
        // returns, so it cannot repaint rows over the emptied list.
        ++m_sequence[kChannels];
        m_applications.clear();
        showChannels();
        co_return;
    }
    m_notice->hide();
    // Restarting the controller emits loadRequested, which is what actually runs loadChannels.
    frame->controller()->restart();
}

// An empty message hides the whole error row; a non-empty one shows it. The label's parent is the
// row made in addFrame, and the tab must have been built, or the lookup yields null.
void PaymentConfigurationView::showLoadError(const QString& tab, const QString& message) {
    QLabel* error = m_errors.value(tab);
    error->setText(message);
    error->parentWidget()->setVisible(!message.isEmpty());
}

// The sequence number is taken before anything else, so each later call invalidates this one. For
// example, if calls numbered 5 and 6 overlap and 5 answers last, 5 differs from the stored 6 and
// is dropped.
QCoro::Task<void> PaymentConfigurationView::loadChannels(int page, int pageSize, quint64 ticket) {
    const QPointer<PaymentConfigurationView> self(this);
    const quint64 sequence = ++m_sequence[kChannels];
    ui::ListPageFrame* frame = m_frames.value(kChannels);
    // While the status is known to be disabled, no request is sent; the ticket is finished with a
    // total of 0 so the controller is not left waiting, and the rows are left as
    // loadStatusAndPlatforms set them.
    if (m_statusKnown && !m_status.enabled) {
        frame->controller()->finishLoad(ticket, 0);
        co_return;
    }
    PaymentRequests requests(m_context);
    PaymentRowsPage answer;
    try {
        auto loaded = co_await requests.applications(page, pageSize);
        answer = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        // A failure is shown only if this is still the latest load. The ticket is then finished
        // with 0, the list emptied and the message put in the error row.
        if (!self || sequence != m_sequence.value(kChannels))
            co_return;
        frame->controller()->finishLoad(ticket, 0);
        m_applications.clear();
        showChannels();
        showLoadError(kChannels, failureText(error, u"加载支付接入配置失败"_s));
        co_return;
    }
    // finishLoad runs before the rows are rebuilt because showChannels reads the controller's
    // total for the heading. A false return means the controller has moved on, and the rows are
    // dropped.
    if (!self || sequence != m_sequence.value(kChannels) ||
        !frame->controller()->finishLoad(ticket, answer.total))
        co_return;
    showLoadError(kChannels, QString());
    m_applications.clear();
    for (const QJsonObject& row : answer.rows)
        m_applications.append(channelApplicationFromJson(row));
    showChannels();
}

// Rebuilds the channel rows from m_applications and re-evaluates the create button, so a right
// lost since the last render hides both the button and the write actions. The row id is the
// application id. The trailing empty cell fills the actions column.
void PaymentConfigurationView::showChannels() {
    ui::ListPageFrame* frame = m_frames.value(kChannels);
    const bool configure = may(kConfigure);
    m_create->setVisible(configure);
    QList<ui::TableRow> rows;
    for (const ChannelApplication& a : m_applications) {
        const Tag tag = applicationStatusTag(a.status);
        ui::TableRow row;
        row.id = a.id;
        row.selectable = false;
        row.cells = {{platformLabel(a.platformCode)},
                     {orDash(a.displayName), {}, {}, true},
                     {merchantModeLabel(a.merchantMode)},
                     {orDash(a.merchantIdentityMasked)},
                     {receivingScene(a)},
                     {tag.text, activationConditionText(a.eligibility), tag.tone},
                     {paymentTimeText(a.updatedAt)},
                     ui::TableCell{}};
        row.offersAllActions = false;
        // Per-row actions: callback address and detail for everyone; edit, disable and delete only
        // with the configure right.
        if (configure)
            row.actionKeys.append(u"edit"_s);
        row.actionKeys.append(u"callback"_s);
        // Disable is withheld by comparing the displayed status label with "已停用", so changing that
        // label in applicationStatusTag changes this rule too.
        if (configure && applicationStatusTag(a.status).text != u"已停用"_s)
            row.actionKeys.append(u"disable"_s);
        if (configure)
            row.actionKeys.append(u"delete"_s);
        row.actionKeys.append(u"detail"_s);
        rows.append(row);
    }
    frame->showRows(rows);
    frame->setListHeading(u"支付接入"_s,
                          u"共 %1 条企业商户接入配置"_s.arg(frame->controller()->total()));
    Q_EMIT rowsShown(kChannels);
}

// The filter values are read when the request is made, so edits typed during a load apply to the
// next query only. Stale answers are dropped with the same sequence and ticket checks as
// loadChannels.
QCoro::Task<void> PaymentConfigurationView::loadTransactions(int page, int pageSize,
                                                             quint64 ticket) {
    const QPointer<PaymentConfigurationView> self(this);
    const quint64 sequence = ++m_sequence[kTransactions];
    ui::ListPageFrame* frame = m_frames.value(kTransactions);
    const ui::FilterBar* bar = frame->filterBar();
    PaymentRequests requests(m_context);
    PaymentRowsPage answer;
    try {
        auto loaded =
            co_await requests.transactions(page, pageSize, bar->value(u"business_no"_s),
                                           bar->value(u"platform"_s), bar->value(u"status"_s));
        answer = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        if (!self || sequence != m_sequence.value(kTransactions))
            co_return;
        frame->controller()->finishLoad(ticket, 0);
        m_transactions.clear();
        showTransactions();
        showLoadError(kTransactions, failureText(error, u"加载支付流水失败"_s));
        co_return;
    }
    if (!self || sequence != m_sequence.value(kTransactions) ||
        !frame->controller()->finishLoad(ticket, answer.total))
        co_return;
    showLoadError(kTransactions, QString());
    // Rows are kept as raw JSON objects; both the table and the detail dialog format them on
    // demand.
    m_transactions = std::move(answer.rows);
    showTransactions();
}

// The row id is the business number, but detail lookups go by row index into m_transactions, not
// by id.
void PaymentConfigurationView::showTransactions() {
    ui::ListPageFrame* frame = m_frames.value(kTransactions);
    QList<ui::TableRow> rows;
    rows.reserve(m_transactions.size());
    for (const QJsonObject& t : std::as_const(m_transactions)) {
        ui::TableRow row;
        row.id = textOf(t, u"business_no");
        row.selectable = false;
        const QString status = textOf(t, u"payment_status");
        row.cells = {
            {orDash(textOf(t, u"business_no")), {}, {}, true},
            {platformLabel(textOf(t, u"platform_code"))},
            {transactionAmountText(core::json::toInteger(t.value(u"amount_fen"_s)).value_or(0),
                                   textOf(t, u"currency"))},
            {orDash(textOf(t, u"transaction_no_masked"))},
            {orDash(textOf(t, u"receiving_account_masked"))},
            {paymentStatusLabel(status)},
            {businessSyncLabel(textOf(t, u"business_sync_status"))},
            {paymentTimeText(textOf(t, u"paid_at"))},
            {paymentTimeText(textOf(t, u"created_at"))},
            ui::TableCell{}};
        rows.append(std::move(row));
    }
    frame->showRows(rows);
    frame->setListHeading(u"支付流水"_s,
                          u"共 %1 条符合当前条件的流水"_s.arg(frame->controller()->total()));
    Q_EMIT rowsShown(kTransactions);
}

// Same flow as loadTransactions without filters, with its own sequence counter so the tabs never
// invalidate one another.
QCoro::Task<void> PaymentConfigurationView::loadCallbacks(int page, int pageSize, quint64 ticket) {
    const QPointer<PaymentConfigurationView> self(this);
    const quint64 sequence = ++m_sequence[kCallbacks];
    ui::ListPageFrame* frame = m_frames.value(kCallbacks);
    PaymentRequests requests(m_context);
    PaymentRowsPage answer;
    try {
        auto loaded = co_await requests.callbackEvents(page, pageSize);
        answer = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        if (!self || sequence != m_sequence.value(kCallbacks))
            co_return;
        frame->controller()->finishLoad(ticket, 0);
        m_callbacks.clear();
        showCallbacks();
        showLoadError(kCallbacks, failureText(error, u"加载回调记录失败"_s));
        co_return;
    }
    if (!self || sequence != m_sequence.value(kCallbacks) ||
        !frame->controller()->finishLoad(ticket, answer.total))
        co_return;
    showLoadError(kCallbacks, QString());
    m_callbacks = std::move(answer.rows);
    showCallbacks();
}

// Rows use the event's "id" field as row id; the detail handler reads m_callbacks by index.
void PaymentConfigurationView::showCallbacks() {
    ui::ListPageFrame* frame = m_frames.value(kCallbacks);
    QList<ui::TableRow> rows;
    for (const QJsonObject& e : std::as_const(m_callbacks)) {
        ui::TableRow row;
        row.id = textOf(e, u"id");
        row.selectable = false;
        row.cells = {{platformLabel(textOf(e, u"platform_code"))},
                     {verificationLabel(textOf(e, u"verification_status"))},
                     {processingLabel(textOf(e, u"processing_status"))},
                     {matchLabel(textOf(e, u"match_status"))},
                     {failureCategoryLabel(textOf(e, u"failure_category"))},
                     {paymentTimeText(textOf(e, u"received_at"))},
                     ui::TableCell{}};
        rows.append(row);
    }
    frame->showRows(rows);
    frame->setListHeading(u"回调记录"_s,
                          u"共 %1 条已归属当前租户的回调摘要"_s.arg(frame->controller()->total()));
    Q_EMIT rowsShown(kCallbacks);
}

// The application is copied out of the list before dispatch, so a reload that replaces
// m_applications while an async action awaits does not change the record being acted on.
void PaymentConfigurationView::onChannelAction(const QString& key, int index) {
    if (index < 0 || index >= m_applications.size())
        return;
    const ChannelApplication a = m_applications.at(index);
    if (key == u"edit"_s)
        openIntegration(a);
    else if (key == u"callback"_s)
        openCallbackAddress(a);
    else if (key == u"disable"_s)
        disable(a);
    else if (key == u"delete"_s)
        remove(a);
    else if (key == u"detail"_s)
        openDetail(u"支付渠道详情"_s,
                   {{u"接入名称"_s, a.displayName},
                    {u"支付渠道"_s, platformLabel(a.platformCode)},
                    {u"商户身份"_s, a.merchantIdentityMasked},
                    {u"应用/终端标识"_s, a.appIdMasked},
                    {u"商户模式"_s, merchantModeLabel(a.merchantMode)},
                    {u"收款场景"_s, receivingScene(a)},
                    {u"入账账户"_s, a.receivingAccountMasked},
                    {u"凭据状态"_s, a.credentialConfigured ? u"已加密保存"_s : u"未配置"_s},
                    {u"支持自动查单"_s, a.querySupported ? u"支持"_s : u"暂不支持"_s},
                    {u"允许新订单收款"_s, a.newOrderEnabled ? u"允许"_s : u"未启用"_s},
                    {u"状态"_s, applicationStatusTag(a.status).text},
                    {u"激活条件"_s, activationConditionText(a.eligibility)},
                    {u"最近校验结果"_s, a.validationMessage},
                    {u"最近更新时间"_s, paymentTimeText(a.updatedAt)}});
}

// Turns the label/value pairs into disabled text fields named by position, for example three pairs
// give field_0, field_1 and field_2. From the main window it first tries a separate action window.
// If that fails, it warns and falls back to an in-page dialog whose submission, the close action,
// goes through handle().
void PaymentConfigurationView::openDetail(const QString& title,
                                          const QList<std::pair<QString, QString>>& fields) {
    modules::ActionDialogPayload payload;
    payload.title = title;
    payload.subtitle = u"仅展示经服务端脱敏后的支付处理摘要。"_s;
    payload.width = u"680px"_s;
    payload.primaryText = u"关闭"_s;
    payload.pageKey = kPaymentConfigurationPage.toString();
    payload.actionLabel = kCloseDetailAction.toString();
    payload.actionKind = u"detail"_s;
    int index = 0;
    for (const auto& [label, value] : fields) {
        modules::FormField field{u"field_%1"_s.arg(index++), label, modules::FieldType::Text};
        field.value = orDash(value);
        field.disabled = true;
        payload.fields.append(field);
    }
    if (m_context.isMainWindow() &&
        modules::openModuleActionWindow(m_context, payload, std::nullopt,
                                        modules::ActionWindowSize{{760, 720}, {620, 560}}))
        return;
    // Outside a window of its own the detail opens over the page (the relay is not needed).
    const QPointer<PaymentConfigurationView> self(this);
    if (m_context.isMainWindow())
        ui::toastWarning(this, u"详情窗口桥接不可用，已保留主窗口详情回退"_s);
    modules::openModuleActionDialogInPage(
        this, payload,
        [self](modules::ActionDialogPayload dialog, QJsonObject values) {
            return self ? self->handle(std::move(dialog), std::move(values)) : pageClosed();
        },
        &m_context);
}

// Checks run in order: the configure right, a non-empty id when editing, and then a fresh status
// fetch that toasts the reason and stops if payments are disabled. The form is filled from
// m_platforms as currently cached.
QCoro::Task<void> PaymentConfigurationView::openIntegration(
    std::optional<ChannelApplication> existing) {
    const QPointer<PaymentConfigurationView> self(this);
    if (!may(kConfigure)) {
        ui::toastWarning(this, u"当前账号暂无配置支付渠道权限"_s);
        co_return;
    }
    if (existing && existing->id.isEmpty()) {
        ui::toastWarning(this, u"支付接入标识无效"_s);
        co_return;
    }
    const bool enabled = co_await platformEnabled();
    if (!self || !enabled)
        co_return;
    core::DialogWindowRequest request;
    request.kind = kPaymentIntegrationKind.toString();
    request.title = existing ? u"编辑支付接入"_s : u"新增支付接入"_s;
    request.payload = integrationWindowPayload(existing, m_platforms);
    request.size = {920, 900};
    request.minimumSize = {720, 680};
    // A separate window submits through the ModuleActionSubmissions relay set up in the
    // constructor; only the fallback below wires its own save path.
    if (m_context.isMainWindow() && core::openDialogWindow(m_context, request))
        co_return;
    // No window: the same form over the page, saving through the same handler.
    auto* overlay = new ui::ModalOverlay(this);
    overlay->setCardWidth(760);
    auto* layout = new QVBoxLayout(overlay->card());
    auto* form = new PaymentIntegrationForm(m_platforms, existing, overlay->card());
    layout->addWidget(form);
    connect(form, &PaymentIntegrationForm::cancelRequested, overlay, &ui::ModalOverlay::reject);
    // The id is copied into the lambda because this coroutine ends right after opening the
    // overlay, while the submit signal can fire long after.
    const std::optional<QString> id = existing ? std::optional(existing->id) : std::nullopt;
    const QPointer<ui::ModalOverlay> shownOverlay(overlay);
    const QPointer<PaymentIntegrationForm> shownForm(form);
    // The overlay and form are passed as QPointers so saveFromPage can tell after its await
    // whether the user already closed them.
    connect(form, &PaymentIntegrationForm::submitted, overlay,
            [self, shownOverlay, shownForm, id](const IntegrationDraft& draft, const QString& key) {
                if (self)
                    self->saveFromPage(shownOverlay, shownForm, id, draft, key);
            });
    overlay->open();
}

// An empty id is refused before anything opens. In the overlay fallback the address is fetched
// immediately and again on each refresh request, and fetch does nothing once the view or the
// content widget is gone.
void PaymentConfigurationView::openCallbackAddress(const ChannelApplication& application) {
    if (application.id.isEmpty()) {
        ui::toastWarning(this, u"支付接入标识无效"_s);
        return;
    }
    core::DialogWindowRequest request;
    request.kind = kPaymentCallbackUrlKind.toString();
    request.title = u"账户专属回调地址"_s;
    request.payload = QJsonObject{{u"application_id"_s, application.id},
                                  {u"display_name"_s, application.displayName}};
    request.size = {760, 460};
    request.minimumSize = {620, 360};
    if (m_context.isMainWindow() && core::openDialogWindow(m_context, request))
        return;
    auto* overlay = new ui::ModalOverlay(this);
    overlay->setCardWidth(620);
    auto* layout = new QVBoxLayout(overlay->card());
    layout->setContentsMargins(24, 20, 24, 20);
    auto* title = new QLabel(u"账户专属回调地址"_s, overlay->card());
    title->setObjectName(u"modalTitle"_s);
    layout->addWidget(title);
    auto* content = new PaymentCallbackURLContent(overlay->card());
    layout->addWidget(content);
    auto* close = new QPushButton(u"关闭"_s, overlay->card());
    close->setAccessibleName(u"关闭"_s);
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, overlay, &ui::ModalOverlay::reject);
    const QPointer<PaymentConfigurationView> self(this);
    const QPointer<PaymentCallbackURLContent> shown(content);
    const QString id = application.id;
    const auto fetch = [self, shown, id] {
        if (self && shown)
            self->fetchCallbackInPage(shown, id);
    };
    connect(content, &PaymentCallbackURLContent::refreshRequested, overlay, fetch);
    overlay->open();
    fetch();
}

// Sends the in-page form through the same handle() path a window submission uses, by building a
// save payload with the record id. The form is busy during the await. On failure the warning goes
// on the form and the overlay stays open for correction; on success the secrets are cleared and
// the overlay is accepted.
QCoro::Task<void> PaymentConfigurationView::saveFromPage(QPointer<ui::ModalOverlay> overlay,
                                                         QPointer<PaymentIntegrationForm> form,
                                                         std::optional<QString> id,
                                                         IntegrationDraft draft, QString key) {
    const QPointer<PaymentConfigurationView> self(this);
    if (!form)
        co_return;
    QJsonObject values = draftToValues(draft);
    values.insert(u"idempotency_key"_s, key);
    // activation_requested records whether the user switched new-order collection on in this edit,
    // and picks the success message in saveApplication.
    values.insert(u"activation_requested"_s, form->switchTurnedOnNow());
    // The credentials are cleared from this local draft copy once they are in values, so only
    // values carries them into the save.
    draft.credentials.clear();
    modules::ActionDialogPayload dialog;
    dialog.pageKey = kPaymentConfigurationPage.toString();
    dialog.actionLabel = kSaveChannelAction.toString();
    dialog.recordId = id;
    form->setBusy(true);
    const modules::ActionResult result = co_await handle(dialog, std::move(values));
    if (!self || !overlay || !form)
        co_return;
    form->setBusy(false);
    if (!result.success) {
        ui::toastWarning(form, result.message);
        co_return;
    }
    form->clearSecrets();
    ui::toastSuccess(this, result.message);
    overlay->accept();
}

// Reads back the url, status and version id under the same keys loadCallback puts them into extra.
// Only content is rechecked after the await; the caller has already checked it before starting.
QCoro::Task<void> PaymentConfigurationView::fetchCallbackInPage(
    QPointer<PaymentCallbackURLContent> content, QString id) {
    content->showLoading();
    const modules::ActionResult result = co_await loadCallback(id);
    if (!content)
        co_return;
    if (!result.success)
        content->showError(result.message);
    else
        content->showAddress({result.extra.value(u"callback_url"_s).toString(),
                              result.extra.value(u"status"_s).toString(),
                              result.extra.value(u"callback_url_version_id"_s).toString()});
}

// Refreshes m_status on every call, so a write never relies on a status cached before the user
// opened its dialog. When disabled, it toasts the reason and answers false. Callers still need
// their own QPointer check after awaiting it.
QCoro::Task<bool> PaymentConfigurationView::platformEnabled() {
    const QPointer<PaymentConfigurationView> self(this);
    PaymentRequests requests(m_context);
    const ConfigurationStatus status = co_await requests.status();
    if (!self)
        co_return false;
    m_status = status;
    m_statusKnown = true;
    if (!status.enabled) {
        ui::toastWarning(this, status.reason);
        co_return false;
    }
    co_return true;
}

// Order: right, id, user confirmation, fresh status, then the request with a new idempotency key.
// The status check follows the confirmation, so a platform disabled while the dialog was open
// still stops the request.
QCoro::Task<void> PaymentConfigurationView::disable(ChannelApplication application) {
    const QPointer<PaymentConfigurationView> self(this);
    if (!may(kConfigure)) {
        ui::toastWarning(this, u"当前账号暂无配置支付渠道权限"_s);
        co_return;
    }
    if (application.id.isEmpty()) {
        ui::toastWarning(this, u"支付接入标识无效"_s);
        co_return;
    }
    ui::ConfirmOptions options;
    options.title = u"停用支付接入"_s;
    options.message = u"停用“%1”后，新订单将不能使用该商户收款；历史支付记录会保留。"_s.arg(
        application.displayName);
    options.confirmText = u"确认停用"_s;
    options.danger = true;
    const bool confirmed = co_await modules::askConfirmation(this, m_context, options);
    if (!self || !confirmed)
        co_return;
    const bool enabled = co_await platformEnabled();
    if (!self || !enabled)
        co_return;
    PaymentRequests requests(m_context);
    try {
        co_await requests.disableApplication(application.id,
                                             paymentIdempotencyKey(u"disable-channel"_s));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"停用支付接入失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    ui::toastSuccess(this, u"支付接入已停用"_s);
    // The disabled row stays in the list, so the current page is reloaded to show its new status.
    m_frames.value(kChannels)->controller()->reload();
}

// Same checks and order as disable. After a successful delete the list is restarted rather than
// reloaded, because the row and the total both change.
QCoro::Task<void> PaymentConfigurationView::remove(ChannelApplication application) {
    const QPointer<PaymentConfigurationView> self(this);
    if (!may(kConfigure)) {
        ui::toastWarning(this, u"当前账号暂无配置支付渠道权限"_s);
        co_return;
    }
    if (application.id.isEmpty()) {
        ui::toastWarning(this, u"支付接入标识无效"_s);
        co_return;
    }
    ui::ConfirmOptions options;
    options.title = u"删除支付接入"_s;
    options.message =
        u"删除“%1”后，该商户接入将从列表移除，并释放该商户号以便重新配置。若已有收款或回调记录，系统会拒绝删除，请改用停用。"_s
            .arg(application.displayName);
    options.confirmText = u"确认删除"_s;
    options.danger = true;
    const bool confirmed = co_await modules::askConfirmation(this, m_context, options);
    if (!self || !confirmed)
        co_return;
    const bool enabled = co_await platformEnabled();
    if (!self || !enabled)
        co_return;
    PaymentRequests requests(m_context);
    try {
        co_await requests.deleteApplication(application.id,
                                            paymentIdempotencyKey(u"delete-channel"_s));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, failureText(error, u"删除支付接入失败"_s));
        co_return;
    }
    if (!self)
        co_return;
    ui::toastSuccess(this, u"支付接入已删除"_s);
    m_frames.value(kChannels)->controller()->restart();
}

// Dispatches on the action label only. A callback load without a record id passes an empty id,
// which loadCallback refuses. Any other label fails with the relay's wrong-page text.
QCoro::Task<modules::ActionResult> PaymentConfigurationView::handle(
    modules::ActionDialogPayload dialog, QJsonObject values) {
    if (dialog.actionLabel == kSaveChannelAction) {
        auto result = co_await saveApplication(dialog.recordId, std::move(values));
        co_return result;
    }
    if (dialog.actionLabel == kLoadCallbackAction) {
        auto result = co_await loadCallback(dialog.recordId.value_or(QString()));
        co_return result;
    }
    if (dialog.actionLabel == kCloseDetailAction)
        co_return modules::ActionResult{true, u"详情窗口已关闭"_s, {}};
    co_return modules::ActionResult{false, modules::ModuleActionSubmissions::wrongPageText(), {}};
}

// Validates before any network write: right, fresh status, then integrationRefusal on the parsed
// draft. Editing is true only for a present and non-empty id, so an empty id creates a new
// integration.
QCoro::Task<modules::ActionResult> PaymentConfigurationView::saveApplication(
    std::optional<QString> id, QJsonObject values) {
    const QPointer<PaymentConfigurationView> self(this);
    // The window may have been opened before the right was taken away.
    if (!may(kConfigure))
        co_return modules::ActionResult{false, u"当前账号暂无配置支付渠道权限"_s, {}};
    const bool enabled = co_await platformEnabled();
    if (!self)
        co_return modules::ActionResult{false, u"支付配置页面已关闭，请重新打开后再试"_s, {}};
    if (!enabled)
        co_return modules::ActionResult{false, m_status.reason, {}};
    const bool editing = id.has_value() && !id->isEmpty();
    const IntegrationDraft draft = draftFromValues(values);
    if (const auto refusal = integrationRefusal(draft, editing))
        co_return modules::ActionResult{false, *refusal, {}};
    // A caller-supplied key is kept only if it has the page's prefix and at most 128 characters.
    // For example, a key "abc" or one 200 characters long is replaced by a newly made key.
    QString key = values.value(u"idempotency_key"_s).toString();
    if (!key.startsWith(u"payment-configuration-"_s) || key.size() > 128)
        key = paymentIdempotencyKey(u"channel-application"_s);
    const bool activation = values.value(u"activation_requested"_s).toBool();
    const QJsonObject body = integrationBody(draft);
    // Clearing values drops this coroutine's copy of the submitted fields, which may hold the
    // entered credentials, before the request is awaited; only the built body goes out.
    values = {};
    PaymentRequests requests(m_context);
    try {
        const QString savedId = editing ? *id : QString();
        co_await requests.saveApplication(savedId, body, key);
    } catch (const core::ApiRequestError& error) {
        co_return modules::ActionResult{false, failureText(error, u"保存支付接入失败"_s), {}};
    }
    // The list is refreshed only if the view still exists, but the result is returned either way,
    // so a window that outlived the page still learns the save succeeded.
    if (self) {
        ui::PagedListController* controller = m_frames.value(kChannels)->controller();
        if (editing)
            controller->reload();
        else
            controller->restart();
    }
    // Built before co_return: GCC 12 destroys a temporary made inside it too early.
    const QString message =
        activation ? u"支付接入已保存并启用新订单收款"_s : u"支付接入加密草稿已保存"_s;
    co_return modules::ActionResult{true, message, {}};
}

// An empty id is refused before any request. On success, extra carries the url, status and version
// id under the keys fetchCallbackInPage reads back; on failure, the server's message or the
// fallback text is returned.
QCoro::Task<modules::ActionResult> PaymentConfigurationView::loadCallback(QString id) {
    if (id.isEmpty())
        co_return modules::ActionResult{false, u"支付接入标识无效"_s, {}};
    PaymentRequests requests(m_context);
    try {
        const CallbackAddress address = co_await requests.callbackAddress(id);
        co_return modules::ActionResult{true,
                                        u"账户专属回调地址已加载"_s,
                                        {{u"callback_url"_s, address.url},
                                         {u"status"_s, address.status},
                                         {u"callback_url_version_id"_s, address.versionId}}};
    } catch (const core::ApiRequestError& error) {
        co_return modules::ActionResult{
            false, failureText(error, u"加载账户专属回调地址失败"_s), {}};
    }
}

}  // namespace xianyue::finance::setup
