/*
 * Implements the departure record dialog and the tourist form it opens. The dialog is a stack of
 * pages: a basics page, which is an editable form or a read-only fact grid depending on
 * editable(), plus a tourist roster and an arrangement table switched by value tabs outside Create
 * mode. showDeparture is the one entry that pushes a DepartureRecord into whichever pages exist.
 * Tourist saves and removals return a fresh record that flows back through it before
 * departureChanged is emitted; a departure save stores its result and emits saved. Tourist editing
 * opens TouristForm in its own window through openDialogWindow or, failing that, inside this
 * window.
 */
#include "client/tours/views/departure_record_dialog.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/window/window_context.h"
#include "client/modules/export/export_saver.h"
#include "client/tours/departure_actions.h"
#include "client/tours/departure_ledger.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// Builds the status select from the known status codes, showing each label and storing its code.
QList<ui::SelectOption> statusOptions() {
    QList<ui::SelectOption> options;
    for (const QString& code : departureStatusCodes())
        options.append({departureStatusLabel(code), code});
    return options;
}

// Wraps an existing model in a DataTable. Unlike the ledger's tables, its height is left to the
// page layout.
ui::DataTable* table(QWidget* parent, ui::TableRowsModel* model, const QString& name,
                     const QString& empty) {
    auto* view = new ui::DataTable(parent);
    view->setModel(model);
    ui::applyColumnLayout(*view, model->columns());
    view->setAccessibleName(name);
    view->setEmptyText(empty);
    return view;
}

// Creates the footer bar. Its leading stretch pushes the buttons that callers add later through
// the out parameter to the right.
QFrame* footerOf(QWidget* parent, QHBoxLayout*& layout) {
    auto* footer = new QFrame(parent);
    footer->setObjectName(u"modalFooter"_s);
    layout = new QHBoxLayout(footer);
    layout->setContentsMargins(20, 10, 20, 12);
    layout->addStretch(1);
    return footer;
}

}  // namespace

// Tabs are built only outside Create mode. Pages are then added in a fixed order: basics at index
// 0, roster at 1, arrangements at 2, matching the tab-to-index mapping below. The footer offers 取消
// and 保存 when editable, otherwise only 关闭. showDeparture fills the pages after every widget
// exists, and the initial tab is applied last so any tab change finds all pages built.
TourDepartureRecordDialog::TourDepartureRecordDialog(core::WindowContext& context,
                                                     DepartureDialogInput input,
                                                     DepartureActions& actions, QWidget* parent)
    : QWidget(parent),
      m_context(context),
      m_input(std::move(input)),
      m_actions(actions),
      m_departure(m_input.departure) {
    setObjectName(u"departureRecord"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_pages = new QStackedWidget(this);
    if (m_input.mode != DepartureDialogMode::Create) {
        m_tabs = new ui::ValueTabs(this);
        m_tabs->setTabs({{u"团期基本信息"_s, u"basic"_s},
                         {u"已报名游客信息"_s, u"tourists"_s},
                         {u"团期安排"_s, u"arrangements"_s}});
        m_tabs->setAccessibleName(u"团期信息分类"_s);
        auto* tabRow = new QHBoxLayout;
        tabRow->setContentsMargins(20, 12, 20, 0);
        tabRow->addWidget(m_tabs);
        tabRow->addStretch(1);
        outer->addLayout(tabRow);
    }
    m_pages->addWidget(editable() ? buildForm() : buildFacts());
    if (m_tabs) {
        m_pages->addWidget(buildRoster());
        m_pages->addWidget(buildArrangements());
        connect(m_tabs, &ui::ValueTabs::currentValueChanged, this, [this](const QString& tab) {
            // Any tab value other than tourists or arrangements shows the basics page at index 0.
            m_pages->setCurrentIndex(tab == u"tourists" ? 1 : tab == u"arrangements" ? 2 : 0);
            Q_EMIT tabChanged(tab);
        });
    }
    outer->addWidget(m_pages, 1);

    QHBoxLayout* footerLayout = nullptr;
    outer->addWidget(footerOf(this, footerLayout));
    auto* close = makeButton(this, editable() ? u"取消"_s : u"关闭"_s);
    footerLayout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &TourDepartureRecordDialog::closeRequested);
    if (editable()) {
        m_save = makeButton(this, u"保存"_s, u"primary"_s);
        footerLayout->addWidget(m_save);
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    }
    showDeparture(m_departure);
    if (m_tabs)
        setCurrentTab(m_input.initialTab);
}

// Detail mode, and any mode outside the switch, gets the details title.
QString TourDepartureRecordDialog::title() const {
    switch (m_input.mode) {
        case DepartureDialogMode::Create:
            return u"创建团期"_s;
        case DepartureDialogMode::Edit:
            return u"编辑团期"_s;
        case DepartureDialogMode::Detail:
            break;
    }
    return u"团期详情"_s;
}

// Create mode has no tabs, so it always reports basic.
QString TourDepartureRecordDialog::currentTab() const {
    return m_tabs ? m_tabs->currentValue() : u"basic"_s;
}

void TourDepartureRecordDialog::setCurrentTab(const QString& tab) {
    // Any value other than tourists or arrangements selects basic; without tabs the call does
    // nothing.
    if (m_tabs)
        m_tabs->setCurrentValue(tab == u"tourists" || tab == u"arrangements" ? tab : u"basic"_s);
}

// Stores the record, then refreshes only the pages that exist: the form or the facts, plus the
// roster and arrangements when tabs were built.
void TourDepartureRecordDialog::showDeparture(const DepartureRecord& departure) {
    m_departure = departure;
    if (editable())
        fillForm();
    else
        fillFacts();
    if (m_tabs) {
        fillRoster();
        fillArrangements();
    }
}

// --- basics

QWidget* TourDepartureRecordDialog::buildForm() {
    // Lays out the editable fields in a two-column grid. place() tracks a running slot, with
    // slot/2 as the row and slot%2 as the column; a span-2 field that would start on an odd slot
    // first moves to the next row. In Create mode the product takes row 0, then tour code, city,
    // the dates, capacity, leader and status fill slots 2 to 8, and the remark goes to slot 10
    // (row 5, both columns). Edit mode adds price, confirmed count and operator, so the remark
    // lands on row 6.
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 12);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    layout->addLayout(grid);
    // Price, confirmed count and operator are created only when editing; the later code tests
    // these pointers instead of the mode.
    const bool editing = m_input.mode == DepartureDialogMode::Edit;
    int slot = 0;
    const auto place = [&](const QString& label, QWidget* editor, bool required, int span = 1) {
        const FieldBox box = labelledField(page, label, editor, required);
        if (span == 2 && slot % 2 == 1)
            ++slot;
        grid->addWidget(box.box, slot / 2, slot % 2, 1, span);
        slot += span;
    };
    m_product = new ui::SelectInput;
    QList<ui::SelectOption> products;
    for (const DepartureProductOption& option : m_input.productOptions)
        products.append({option.label, option.value});
    m_product->setOptions(products);
    m_product->setPlaceholder(u"请选择所属线路"_s);
    place(u"所属线路"_s, m_product, true, 2);
    m_tourCode = new ui::TextInput;
    m_tourCode->setPlaceholderText(u"未填写将自动生成"_s);
    place(u"团号"_s, m_tourCode, false);
    m_city = new ui::TextInput;
    place(u"出发城市"_s, m_city, true);
    m_departureDate = new ui::DateInput;
    place(u"出发日期"_s, m_departureDate, true);
    m_returnDate = new ui::DateInput;
    place(u"返程日期"_s, m_returnDate, true);
    if (editing) {
        m_price = new QDoubleSpinBox;
        // The price allows 0 to 9,999,999 with two decimals, and each arrow step moves it by 100.
        m_price->setRange(0, 9'999'999);
        m_price->setDecimals(2);
        m_price->setSingleStep(100);
        place(u"成人价格"_s, m_price, false);
    }
    m_capacity = new QSpinBox;
    // Capacity is limited to 1 to 999 seats.
    m_capacity->setRange(1, 999);
    place(u"计划名额"_s, m_capacity, true);
    if (editing) {
        m_confirmed = new ui::TextInput;
        // Confirmed count is display-only; it comes from the loaded record.
        m_confirmed->setReadOnly(true);
        place(u"已确认人数"_s, m_confirmed, false);
    }
    m_leader = new ui::SelectInput;
    QList<ui::SelectOption> leaders;
    for (const EmployeeOption& employee : m_input.employeeOptions)
        leaders.append({employee.name, employee.id});
    m_leader->setOptions(leaders);
    m_leader->setPlaceholder(u"请选择旅游管家"_s);
    place(u"旅游管家"_s, m_leader, true);
    if (editing) {
        m_operator = new ui::TextInput;
        // The operator is display-only, because formDeparture always sets it from the leader.
        m_operator->setReadOnly(true);
        place(u"计调负责人"_s, m_operator, false);
    }
    m_status = new ui::SelectInput;
    m_status->setOptions(statusOptions());
    place(u"团期状态"_s, m_status, false);
    m_remark = new ui::TextArea;
    m_remark->setRows(3);
    if (slot % 2 == 1)
        ++slot;
    place(u"内部备注"_s, m_remark, false, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    m_formError = new QLabel(page);
    m_formError->setObjectName(u"fieldError"_s);
    m_formError->hide();
    layout->addWidget(m_formError);
    layout->addStretch(1);
    // Picking a product or a departure date updates the dependent fields. fillForm blocks both
    // signals, so loading a record does not overwrite its stored values.
    connect(m_product, &ui::SelectInput::valueChanged, this,
            &TourDepartureRecordDialog::onProductChosen);
    connect(m_departureDate, &ui::DateInput::valueChanged, this,
            &TourDepartureRecordDialog::onDepartureDateChanged);
    return page;
}

void TourDepartureRecordDialog::fillForm() {
    // The signal blockers stop onProductChosen and onDepartureDateChanged while a stored record
    // loads; without them, the record's city, price and return date would be replaced with the
    // product's defaults.
    const QSignalBlocker productBlock(m_product);
    const QSignalBlocker dateBlock(m_departureDate);
    // A record whose product is not among the offered options gets an extra option built from its
    // own name and id, so the select can still show it.
    if (!m_departure.productId.isEmpty() &&
        std::none_of(
            m_input.productOptions.begin(), m_input.productOptions.end(),
            [this](const DepartureProductOption& o) { return o.value == m_departure.productId; })) {
        QList<ui::SelectOption> options = m_product->options();
        options.append({m_departure.productName, m_departure.productId});
        m_product->setOptions(options);
    }
    m_product->setValue(m_departure.productId);
    m_tourCode->setText(m_departure.tourCode);
    m_city->setText(m_departure.departureCity);
    m_departureDate->setValue(m_departure.departureDate);
    m_returnDate->setValue(m_departure.returnDate);
    if (m_price)
        m_price->setValue(m_departure.adultPrice);
    // The spin box minimum is 1, so a stored capacity of 0 or less shows as 1.
    m_capacity->setValue(std::max(1, m_departure.maxCapacity));
    if (m_confirmed)
        m_confirmed->setText(QString::number(m_departure.confirmedCount));
    // When the record has no leader id, the leader is matched by name among the employees; with
    // duplicate names, the last match wins. An id that is not among the employee options is added
    // as an extra option labelled with the record's leader name.
    QString leader = m_departure.leaderId;
    if (leader.isEmpty()) {
        for (const EmployeeOption& employee : m_input.employeeOptions) {
            if (employee.name == m_departure.leaderName)
                leader = employee.id;
        }
    }
    if (!leader.isEmpty() &&
        std::none_of(m_input.employeeOptions.begin(), m_input.employeeOptions.end(),
                     [&leader](const EmployeeOption& e) { return e.id == leader; })) {
        QList<ui::SelectOption> options = m_leader->options();
        options.append({m_departure.leaderName, leader});
        m_leader->setOptions(options);
    }
    m_leader->setValue(leader);
    // The operator field falls back to the leader's name when the record has no operator.
    if (m_operator)
        m_operator->setText(m_departure.operatorName.isEmpty() ? m_departure.leaderName
                                                               : m_departure.operatorName);
    m_status->setValue(m_departure.status);
    m_remark->setPlainText(m_departure.internalRemark);
}

// Returns the trip length of the matching product option, or 0 when no option matches, including
// for an empty id.
int TourDepartureRecordDialog::productDays(const QString& productId) const {
    for (const DepartureProductOption& option : m_input.productOptions) {
        if (option.value == productId)
            return option.days;
    }
    return 0;
}

// Copies the chosen product's city and price into the form, and its price and name into
// m_departure. If a departure date is already set, it recomputes the return date from the
// product's days; an empty result from returnDateFor leaves the return date as it was.
void TourDepartureRecordDialog::onProductChosen(const QString& productId) {
    for (const DepartureProductOption& option : m_input.productOptions) {
        if (option.value != productId)
            continue;
        m_city->setText(option.departureCity);
        if (m_price)
            m_price->setValue(option.price);
        m_departure.adultPrice = option.price;
        m_departure.productName = option.label;
        if (!m_departureDate->value().isEmpty()) {
            const QString back = returnDateFor(m_departureDate->value(), option.days);
            if (!back.isEmpty())
                m_returnDate->setValue(back);
        }
    }
}

// Recomputes the return date from the new departure date and the current product's days. With no
// product chosen the days are 0, and the return date changes only if returnDateFor still gives a
// non-empty string.
void TourDepartureRecordDialog::onDepartureDateChanged(const QString& day) {
    const QString back = returnDateFor(day, productDays(m_product->value()));
    if (!back.isEmpty())
        m_returnDate->setValue(back);
}

// Starts from the loaded record, so fields the form does not show, such as id, counts, tourists
// and agencies, pass through unchanged. In non-editable modes it returns that copy as is.
DepartureRecord TourDepartureRecordDialog::formDeparture() const {
    DepartureRecord d = m_departure;
    if (!editable())
        return d;
    d.productId = m_product->value();
    for (const DepartureProductOption& option : m_input.productOptions) {
        if (option.value == d.productId)
            d.productName = option.label;
    }
    d.tourCode = m_tourCode->text().trimmed();
    d.departureDate = m_departureDate->value();
    d.returnDate = m_returnDate->value();
    d.departureCity = m_city->text().trimmed();
    if (m_price)
        d.adultPrice = m_price->value();
    d.maxCapacity = m_capacity->value();
    d.leaderId = m_leader->value();
    // The leader name is looked up twice: first among the employees, then among the select's
    // options, which also hold any extra option added in fillForm. The later match wins.
    for (const EmployeeOption& employee : m_input.employeeOptions) {
        if (employee.id == d.leaderId)
            d.leaderName = employee.name;
    }
    for (const ui::SelectOption& option : m_leader->options()) {
        if (option.value == d.leaderId)
            d.leaderName = option.label;
    }
    // The operator follows the leader; an empty tour code is left for the service to make.
    d.operatorName = d.leaderName;
    // An empty status selection is saved as recruiting.
    d.status = m_status->value().isEmpty() ? u"recruiting"_s : m_status->value();
    d.internalRemark = m_remark->toPlainText().trimmed();
    return d;
}

// Returns the message of the first rule that fails, or an empty string when the form is valid; the
// checks run in the order shown, so the user sees one problem at a time.
QString TourDepartureRecordDialog::validate() const {
    const DepartureRecord d = formDeparture();
    if (d.productId.isEmpty())
        return u"请选择所属线路"_s;
    if (d.departureDate.isEmpty())
        return u"请选择出发日期"_s;
    if (d.returnDate.isEmpty())
        return u"请选择返程日期"_s;
    // The dates are compared as text, which orders them correctly only when both use the same
    // zero-padded year-month-day form.
    if (d.returnDate < d.departureDate)
        return u"返程日期不能早于出发日期"_s;
    if (d.departureCity.isEmpty())
        return u"请输入出发城市"_s;
    if (d.maxCapacity <= 0)
        return u"计划名额必须大于 0"_s;
    // Capacity may not drop below the confirmed count carried over from the loaded record: with 12
    // confirmed, a capacity of 10 is rejected.
    if (d.maxCapacity < d.confirmedCount)
        return u"计划名额不能小于已确认人数"_s;
    // A leader passes if either the id or the name is set.
    if (d.leaderId.isEmpty() && d.leaderName.isEmpty())
        return u"请选择旅游管家"_s;
    return {};
}

// Validates first and shows any problem both under the form and as a toast. creating is decided
// before the await, from the mode or an empty id. During the call the save button is disabled and
// reads 保存中...; both are restored after the await, whether the call failed or not, but only if the
// dialog still exists. On success the returned record replaces m_departure without refilling the
// form, and saved carries the record together with the toast text.
QCoro::Task<void> TourDepartureRecordDialog::save() {
    if (m_busy || !editable())
        co_return;
    const QString problem = validate();
    m_formError->setText(problem);
    m_formError->setVisible(!problem.isEmpty());
    if (!problem.isEmpty()) {
        ui::toastWarning(this, problem);
        co_return;
    }
    QPointer<TourDepartureRecordDialog> self(this);
    const bool creating = m_input.mode == DepartureDialogMode::Create || m_departure.id.isEmpty();
    m_busy = true;
    m_save->setEnabled(false);
    m_save->setText(u"保存中..."_s);
    DepartureRecord result;
    QString failure;
    try {
        auto awaited = co_await m_actions.saveDeparture(formDeparture());
        result = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().trimmed().isEmpty() ? u"保存团期失败"_s : error.message();
    }
    if (!self)
        co_return;
    m_busy = false;
    m_save->setEnabled(true);
    m_save->setText(u"保存"_s);
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        co_return;
    }
    // A departure window reports every save alike; the page tells creation from update.
    const QString message = !m_context.isMainWindow() ? u"团期已保存"_s
                            : creating                ? u"团期已创建"_s
                                                      : u"团期已更新"_s;
    ui::toastSuccess(this, message);
    m_departure = result;
    Q_EMIT saved(result, message);
}

// Unlike fillForm, this leaves the product signal on, so onProductChosen runs and fills in the
// city, price and return date.
void TourDepartureRecordDialog::chooseProduct(const QString& productId) {
    m_product->setValue(productId);
}
// Blocks the input's own signal and calls the handler directly, so the return date is recomputed
// exactly once, from the value the input holds after setValue.
void TourDepartureRecordDialog::setDepartureDate(const QString& day) {
    const QSignalBlocker quiet(m_departureDate);
    m_departureDate->setValue(day);
    onDepartureDateChanged(m_departureDate->value());
}
void TourDepartureRecordDialog::setReturnDate(const QString& day) {
    m_returnDate->setValue(day);
}
void TourDepartureRecordDialog::setLeader(const QString& employeeId) {
    m_leader->setValue(employeeId);
}
void TourDepartureRecordDialog::setCapacity(int seats) {
    m_capacity->setValue(seats);
}
void TourDepartureRecordDialog::setTourCode(const QString& code) {
    m_tourCode->setText(code);
}

// Builds 14 label/value pairs in a three-column grid at row i/3, column i%3, which gives rows 0 to
// 4 with two pairs on the last row. m_facts keeps the pairs in label order, and fillFacts relies
// on that order.
QWidget* TourDepartureRecordDialog::buildFacts() {
    m_factsPage = new QWidget(this);
    auto* layout = new QGridLayout(m_factsPage);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setHorizontalSpacing(24);
    layout->setVerticalSpacing(12);
    const QStringList labels{u"团期 ID"_s,    u"团号"_s,        u"状态"_s,     u"所属线路"_s,
                             u"出发城市"_s,   u"出发日期"_s,    u"返程日期"_s, u"行程天数"_s,
                             u"价格"_s,       u"计划/已确认"_s, u"待确认"_s,   u"旅游管家"_s,
                             u"计调负责人"_s, u"内部备注"_s};
    for (int i = 0; i < labels.size(); ++i) {
        auto* pair = new QWidget(m_factsPage);
        auto* pairLayout = new QVBoxLayout(pair);
        pairLayout->setContentsMargins(0, 0, 0, 0);
        pairLayout->setSpacing(2);
        auto* name = new QLabel(labels[i], pair);
        name->setObjectName(u"hint"_s);
        auto* value = new QLabel(pair);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pairLayout->addWidget(name);
        pairLayout->addWidget(value);
        layout->addWidget(pair, i / 3, i % 3);
        m_facts.append({labels[i], value});
    }
    // The stretch goes to row 14/3 + 1 = 5, the first empty row below the pairs, so the pairs stay
    // at the top.
    layout->setRowStretch(int(labels.size()) / 3 + 1, 1);
    return m_factsPage;
}

// The values must stay in the same order as the labels in buildFacts. The loop stops at the
// shorter list, empty values show as a dash, and the operator falls back to the leader's name.
void TourDepartureRecordDialog::fillFacts() {
    const DepartureRecord& d = m_departure;
    const QStringList values{
        d.id,
        d.tourCode,
        departureStatusLabel(d.status),
        d.productName,
        d.departureCity,
        d.departureDate,
        d.returnDate,
        tripLengthText(d.departureDate, d.returnDate),
        formatDepartureMoney(d.adultPrice),
        QString::number(d.maxCapacity) + u" / "_s + QString::number(d.confirmedCount),
        QString::number(d.pendingCount),
        d.leaderName,
        d.operatorName.isEmpty() ? d.leaderName : d.operatorName,
        d.internalRemark};
    for (int i = 0; i < m_facts.size() && i < values.size(); ++i)
        m_facts[i].second->setText(orDash(values[i]));
}

// --- roster

QWidget* TourDepartureRecordDialog::buildRoster() {
    // The header shows the tourist count, plus 导出游客 when export is allowed and 添加游客 when editable.
    // The action column and the edit and delete row actions exist only when editable.
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 12);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(u"已报名游客信息"_s, page);
    title->setObjectName(u"sectionTitle"_s);
    m_rosterCount = new QLabel(page);
    m_rosterCount->setObjectName(u"hint"_s);
    head->addWidget(title);
    head->addWidget(m_rosterCount);
    head->addStretch(1);
    if (m_input.canExport) {
        auto* exportButton = makeButton(page, u"导出游客"_s);
        head->addWidget(exportButton);
        connect(exportButton, &QPushButton::clicked, this, [this] { exportRoster(); });
    }
    if (editable()) {
        auto* add = makeButton(page, u"添加游客"_s, u"primary"_s);
        head->addWidget(add);
        connect(add, &QPushButton::clicked, this, &TourDepartureRecordDialog::addTourist);
    }
    layout->addLayout(head);
    m_rosterModel = new ui::TableRowsModel(this);
    QList<ui::TableColumn> columns{{u"no"_s, u"序号"_s, Qt::AlignRight, 54},
                                   {u"name"_s, u"姓名"_s, Qt::AlignLeft, 96},
                                   {u"gender"_s, u"性别"_s, Qt::AlignLeft, 60},
                                   {u"id_card"_s, u"身份证号"_s, Qt::AlignLeft, 170},
                                   {u"age"_s, u"年龄"_s, Qt::AlignRight, 60},
                                   {u"phone"_s, u"手机号"_s, Qt::AlignLeft, 120},
                                   {u"type"_s, u"游客类型"_s, Qt::AlignLeft, 80},
                                   {u"order"_s, u"订单号"_s, Qt::AlignLeft, 138},
                                   {u"customer"_s, u"客户"_s, Qt::AlignLeft, 96},
                                   {u"handler"_s, u"负责员工"_s, Qt::AlignLeft, 96},
                                   {u"remark"_s, u"备注"_s, Qt::AlignLeft, 140}};
    if (editable())
        columns.append({u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 132});
    m_rosterModel->setColumns(columns);
    m_rosterTable = table(page, m_rosterModel, u"已报名游客"_s, u"暂无已报名游客"_s);
    if (editable()) {
        m_rosterTable->setRowActions({{u"edit"_s, u"编辑"_s}, {u"delete"_s, u"删除"_s, true}});
        // Any key other than edit is treated as delete. row is the model row, which matches the
        // index into m_departure.tourists because fillRoster adds rows in that order.
        connect(m_rosterTable, &ui::DataTable::rowActionTriggered, this,
                [this](const QString& key, int row) {
                    if (key == u"edit")
                        editTourist(row);
                    else
                        removeTourist(row);
                });
    }
    layout->addWidget(m_rosterTable, 1);
    return page;
}

// Rebuilds every roster row from the record. Serial numbers start at 1, and ages of 0 or less show
// as a dash. Each row ends with an empty cell for the action column, which is present only when
// editable.
void TourDepartureRecordDialog::fillRoster() {
    m_rosterCount->setText(u"共 %1 位游客"_s.arg(m_departure.tourists.size()));
    QList<ui::TableRow> rows;
    int n = 0;
    for (const RosterTourist& t : m_departure.tourists) {
        rows.append({t.id,
                     {{QString::number(++n)},
                      {t.name, {}, {}, true},
                      {t.gender},
                      {orDash(t.idCard)},
                      {t.age > 0 ? QString::number(t.age) : u"-"_s},
                      {orDash(t.phone)},
                      {orDash(t.touristType)},
                      {orDash(t.orderNo)},
                      {orDash(t.customerName)},
                      {orDash(t.handlerName)},
                      {orDash(t.remark)},
                      {}}});
    }
    m_rosterModel->setRows(rows);
}

// A new tourist's handler defaults to the operator, or to the leader when there is no operator.
// With touristFormInWindow set, the form opens in a separate dialog window that carries the
// departure id, the tourist JSON, isNew and this window's label. If that window cannot be opened,
// the code falls through to an in-window dialog.
void TourDepartureRecordDialog::addTourist() {
    RosterTourist tourist;
    tourist.handlerName =
        m_departure.operatorName.isEmpty() ? m_departure.leaderName : m_departure.operatorName;
    QStringList names;
    for (const EmployeeOption& e : m_input.employeeOptions)
        names.append(e.name);
    if (m_input.touristFormInWindow) {
        core::DialogWindowRequest request;
        request.kind = u"tour-departure-secondary"_s;
        request.title = u"添加游客"_s;
        request.size = {700, 700};
        request.minimumSize = {620, 540};
        request.payload = QJsonObject{{u"departureID"_s, m_departure.id},
                                      {u"value"_s, tourist.toJson()},
                                      {u"isNew"_s, true},
                                      {u"originWindowLabel"_s, m_context.label()}};
        if (core::openDialogWindow(m_context, request))
            return;
    }
    auto* form = new TouristForm(tourist, true, false, names);
    auto* dialog = ui::InWindowDialog::openWith(this, u"添加游客"_s, form, 680);
    connect(form, &TouristForm::closeRequested, dialog, &ui::InWindowDialog::reject);
    // On submit the form is marked busy and saveTourist starts without being awaited. The dialog
    // closes at once, so the outcome shows up later as a toast and a refreshed roster on this
    // dialog.
    connect(form, &TouristForm::submitted, this, [this, dialog, form](const RosterTourist& t) {
        form->setBusy(true);
        saveTourist(t, true);
        dialog->accept();
    });
}

// Rows outside the roster are ignored, and the tourist is copied before any dialog opens. It uses
// the same window-or-in-window choice as addTourist, with isNew false.
void TourDepartureRecordDialog::editTourist(int row) {
    if (row < 0 || row >= m_departure.tourists.size())
        return;
    const RosterTourist tourist = m_departure.tourists[row];
    QStringList names;
    for (const EmployeeOption& e : m_input.employeeOptions)
        names.append(e.name);
    if (m_input.touristFormInWindow) {
        core::DialogWindowRequest request;
        request.kind = u"tour-departure-secondary"_s;
        request.title = u"编辑游客"_s;
        request.size = {700, 700};
        request.minimumSize = {620, 540};
        request.payload = QJsonObject{{u"departureID"_s, m_departure.id},
                                      {u"value"_s, tourist.toJson()},
                                      {u"isNew"_s, false},
                                      {u"originWindowLabel"_s, m_context.label()}};
        if (core::openDialogWindow(m_context, request))
            return;
    }
    auto* form = new TouristForm(tourist, false, false, names);
    auto* dialog = ui::InWindowDialog::openWith(this, u"编辑游客"_s, form, 680);
    connect(form, &TouristForm::closeRequested, dialog, &ui::InWindowDialog::reject);
    connect(form, &TouristForm::submitted, this, [this, dialog](const RosterTourist& t) {
        saveTourist(t, false);
        dialog->accept();
    });
}

// Sends the tourist and takes the returned departure as the new state, refilling every page
// through showDeparture. The toast wording follows the same rule as save, so a non-main window
// always shows 游客信息已保存. departureChanged is emitted only on success.
QCoro::Task<void> TourDepartureRecordDialog::saveTourist(RosterTourist tourist, bool isNew) {
    QPointer<TourDepartureRecordDialog> self(this);
    DepartureRecord updated;
    QString failure;
    try {
        auto awaited = co_await m_actions.saveTourist(m_departure.id, tourist, isNew);
        updated = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().trimmed().isEmpty() ? u"保存游客信息失败"_s : error.message();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        co_return;
    }
    showDeparture(updated);
    ui::toastSuccess(this, !m_context.isMainWindow() ? u"游客信息已保存"_s
                           : isNew                   ? u"游客已添加"_s
                                                     : u"游客信息已更新"_s);
    Q_EMIT departureChanged(updated);
}

// The tourist is copied before the confirm box, because the roster can change while the box waits.
// Nothing happens if the dialog is gone or the user declines.
QCoro::Task<void> TourDepartureRecordDialog::removeTourist(int row) {
    if (row < 0 || row >= m_departure.tourists.size())
        co_return;
    const RosterTourist tourist = m_departure.tourists[row];
    QPointer<TourDepartureRecordDialog> self(this);
    ui::ConfirmOptions options;
    options.title = u"删除游客"_s;
    options.message = u"确定删除游客“%1”吗？"_s.arg(tourist.name);
    options.confirmText = u"删除"_s;
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    DepartureRecord updated;
    QString failure;
    try {
        auto awaited = co_await m_actions.removeTourist(m_departure.id, tourist.id);
        updated = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().trimmed().isEmpty() ? u"删除游客失败"_s : error.message();
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        co_return;
    }
    showDeparture(updated);
    ui::toastSuccess(this, u"游客已删除"_s);
    Q_EMIT departureChanged(updated);
}

// An empty roster is refused before the server is called. The count and file name are taken before
// the awaits, from the roster shown at click time. Empty file content is reported as an error;
// otherwise saveExport writes the file, and the success toast appears only when it reports the
// file as written.
QCoro::Task<void> TourDepartureRecordDialog::exportRoster() {
    if (m_departure.tourists.isEmpty()) {
        ui::toastWarning(this, u"暂无可导出的游客数据"_s);
        co_return;
    }
    QPointer<TourDepartureRecordDialog> self(this);
    const int count = int(m_departure.tourists.size());
    const QString fileName = rosterExportFileName(m_departure);
    try {
        const RosterExport file = co_await m_actions.exportRoster(m_departure.id);
        if (!self)
            co_return;
        if (file.content.isEmpty()) {
            ui::toastError(this, u"导出文件为空，请稍后重试"_s);
            co_return;
        }
        const bool written = co_await modules::saveExport(m_context, file.content, fileName);
        if (self && written)
            ui::toastSuccess(this, u"已导出 %1 位游客信息"_s.arg(count));
    } catch (const core::ApiRequestError& error) {
        if (self)
            ui::toastError(this, error.message().trimmed().isEmpty() ? u"导出游客信息失败"_s
                                                                     : error.message());
    }
}

// --- arrangements

QWidget* TourDepartureRecordDialog::buildArrangements() {
    // Builds the read-only arrangement table; it has no row actions in any mode.
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 12);
    m_arrangementModel = new ui::TableRowsModel(this);
    m_arrangementModel->setColumns({{u"no"_s, u"序号"_s, Qt::AlignRight, 54},
                                    {u"kind"_s, u"安排类型"_s, Qt::AlignLeft, 90},
                                    {u"name"_s, u"供应商名称"_s, Qt::AlignLeft, 160},
                                    {u"contact"_s, u"联系人"_s, Qt::AlignLeft, 90},
                                    {u"phone"_s, u"联系电话"_s, Qt::AlignLeft, 120},
                                    {u"address"_s, u"地址"_s, Qt::AlignLeft, 120},
                                    {u"cost"_s, u"价格"_s, Qt::AlignRight, 100},
                                    {u"resource"_s, u"资源状态"_s, Qt::AlignLeft, 96},
                                    {u"payable"_s, u"应付金额"_s, Qt::AlignRight, 100},
                                    {u"payableStatus"_s, u"应付状态"_s, Qt::AlignLeft, 96},
                                    {u"remark"_s, u"备注"_s, Qt::AlignLeft, 140}});
    m_arrangementTable = table(page, m_arrangementModel, u"团期安排"_s, u"暂无团期安排数据"_s);
    layout->addWidget(m_arrangementTable, 1);
    return page;
}

// Adds one row per ground arrangement, numbered from 1. The confirmation and payable statuses are
// marked success only for the exact texts 已确认 and 已支付, and warn for anything else, including
// empty.
void TourDepartureRecordDialog::fillArrangements() {
    QList<ui::TableRow> rows;
    int n = 0;
    for (const GroundArrangement& a : m_departure.agencies) {
        rows.append(
            {a.id,
             {{QString::number(++n)},
              {a.kindLabel()},
              {orDash(a.name), {}, {}, true},
              {orDash(a.contactPerson)},
              {orDash(a.contactPhone)},
              {orDash(a.address)},
              {formatDepartureMoney(a.totalCost)},
              {a.confirmationStatus,
               {},
               a.confirmationStatus == u"已确认" ? u"success"_s : u"warn"_s},
              {formatDepartureMoney(a.payableAmount)},
              {a.payableStatus, {}, a.payableStatus == u"已支付" ? u"success"_s : u"warn"_s},
              {orDash(a.remark)}}});
    }
    m_arrangementModel->setRows(rows);
}

// --- the tourist form

TouristForm::TouristForm(RosterTourist tourist, bool isNew, bool inWindow,
                         QStringList employeeNames, QWidget* parent)
    : QWidget(parent),
      m_tourist(std::move(tourist)),
      m_name(new ui::TextInput),
      m_gender(new ui::SelectInput),
      m_idCard(new ui::TextInput),
      m_age(new QSpinBox),
      m_phone(new ui::TextInput),
      m_type(new ui::SelectInput),
      m_orderNo(new ui::TextInput),
      m_customer(new ui::TextInput),
      m_remark(new ui::TextArea),
      m_error(new QLabel(this)) {
    // Builds the two-column grid, the error label and the footer. Gender shows 女 only for that
    // exact stored value and 男 for anything else.
    setObjectName(u"touristForm"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    m_name->setText(m_tourist.name);
    m_gender->setOptions({{u"男"_s, u"男"_s}, {u"女"_s, u"女"_s}});
    m_gender->setValue(m_tourist.gender == u"女" ? u"女"_s : u"男"_s);
    m_idCard->setText(m_tourist.idCard);
    m_age->setRange(0, 120);
    // A new tourist starts at age 18; an existing age is clamped to 0–120 to fit the spin box.
    m_age->setValue(isNew ? 18 : std::clamp(m_tourist.age, 0, 120));
    m_phone->setText(m_tourist.phone);
    // The type list depends on inWindow. A stored type outside the list is appended so it stays
    // selectable, and an empty type defaults to 成人.
    QStringList types = inWindow ? QStringList{u"成人"_s, u"儿童"_s, u"婴儿"_s}
                                 : QStringList{u"成人"_s, u"儿童"_s, u"老人"_s, u"学生"_s};
    if (!m_tourist.touristType.isEmpty() && !types.contains(m_tourist.touristType))
        types.append(m_tourist.touristType);
    QList<ui::SelectOption> typeOptions;
    for (const QString& type : types)
        typeOptions.append({type, type});
    m_type->setOptions(typeOptions);
    m_type->setValue(m_tourist.touristType.isEmpty() ? u"成人"_s : m_tourist.touristType);
    m_orderNo->setText(m_tourist.orderNo);
    m_customer->setText(m_tourist.customerName);
    // The handler is free text when inWindow is set or no employee names were passed. Otherwise it
    // is a select of employee names, with the stored handler appended when it is not among them.
    if (inWindow || employeeNames.isEmpty()) {
        auto* handler = new ui::TextInput;
        handler->setText(m_tourist.handlerName);
        m_handler = handler;
    } else {
        auto* handler = new ui::SelectInput;
        if (!m_tourist.handlerName.isEmpty() && !employeeNames.contains(m_tourist.handlerName))
            employeeNames.append(m_tourist.handlerName);
        QList<ui::SelectOption> options;
        for (const QString& name : employeeNames)
            options.append({name, name});
        handler->setOptions(options);
        handler->setValue(m_tourist.handlerName);
        m_handler = handler;
    }
    m_remark->setRows(3);
    m_remark->setPlainText(m_tourist.remark);
    // The nine fields fill rows 0 to 4 at row i/2, column i%2, leaving row 4 column 1 empty. The
    // remark then takes row (9+1)/2 = 5 across both columns.
    const QList<std::tuple<QString, QWidget*, bool>> fields{
        {u"游客姓名"_s, m_name, true},
        {u"性别"_s, m_gender, false},
        {u"身份证号"_s, m_idCard, false},
        {u"年龄"_s, m_age, false},
        {u"手机号"_s, m_phone, true},
        {u"游客类型"_s, m_type, false},
        {u"订单号"_s, m_orderNo, false},
        {inWindow ? u"客户名称"_s : u"关联客户"_s, m_customer, false},
        {u"负责员工"_s, m_handler, false}};
    for (int i = 0; i < fields.size(); ++i) {
        const auto& [label, editor, required] = fields[i];
        grid->addWidget(labelledField(this, label, editor, required).box, i / 2, i % 2);
    }
    grid->addWidget(labelledField(this, u"备注"_s, m_remark).box, int(fields.size() + 1) / 2, 0, 1,
                    2);
    outer->addLayout(grid);
    m_error->setObjectName(u"fieldError"_s);
    m_error->hide();
    outer->addWidget(m_error);
    outer->addStretch(1);
    QHBoxLayout* footerLayout = nullptr;
    outer->addWidget(footerOf(this, footerLayout));
    auto* cancel = makeButton(this, u"取消"_s);
    m_save = makeButton(this, u"保存"_s, u"primary"_s);
    footerLayout->addWidget(cancel);
    footerLayout->addWidget(m_save);
    connect(cancel, &QPushButton::clicked, this, &TouristForm::closeRequested);
    // Save validates first, and only a valid form emits submitted with value(). The form never
    // closes itself; that is left to whoever handles the signal.
    connect(m_save, &QPushButton::clicked, this, [this] {
        const QString problem = validate();
        m_error->setText(problem);
        m_error->setVisible(!problem.isEmpty());
        if (!problem.isEmpty()) {
            ui::toastWarning(this, problem);
            return;
        }
        Q_EMIT submitted(value());
    });
    // Pressing Enter in the name or phone field clicks 保存, so it goes through the same validation.
    connect(m_name, &QLineEdit::returnPressed, m_save, &QPushButton::click);
    connect(m_phone, &QLineEdit::returnPressed, m_save, &QPushButton::click);
}

// Starts from the original tourist, so the id and other hidden fields are kept. The handler is
// read from whichever editor was built: a line edit's trimmed text or the select's value.
RosterTourist TouristForm::value() const {
    RosterTourist t = m_tourist;
    t.name = m_name->text().trimmed();
    t.gender = m_gender->value().isEmpty() ? u"男"_s : m_gender->value();
    t.idCard = m_idCard->text().trimmed();
    t.age = m_age->value();
    t.phone = m_phone->text().trimmed();
    t.touristType = m_type->value().isEmpty() ? u"成人"_s : m_type->value();
    t.orderNo = m_orderNo->text().trimmed();
    t.customerName = m_customer->text().trimmed();
    if (auto* text = qobject_cast<QLineEdit*>(m_handler))
        t.handlerName = text->text().trimmed();
    else if (auto* select = qobject_cast<ui::SelectInput*>(m_handler))
        t.handlerName = select->value();
    t.remark = m_remark->toPlainText().trimmed();
    return t;
}

// Only name and phone are required, each checked after trimming; name is checked first.
QString TouristForm::validate() const {
    if (m_name->text().trimmed().isEmpty())
        return u"请输入游客姓名"_s;
    if (m_phone->text().trimmed().isEmpty())
        return u"请输入手机号"_s;
    return {};
}

void TouristForm::setName(const QString& name) {
    m_name->setText(name);
}

void TouristForm::setPhone(const QString& phone) {
    m_phone->setText(phone);
}

// Disables 保存 and changes its text while busy, and restores both when busy is cleared.
void TouristForm::setBusy(bool busy) {
    m_save->setEnabled(!busy);
    m_save->setText(busy ? u"保存中..."_s : u"保存"_s);
}

}  // namespace xianyue::tours::views
