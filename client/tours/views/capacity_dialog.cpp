/*
 * Lists a departure's capacity orders in a table with selection checkboxes, shows four counts, and
 * lets the user confirm the selected orders or reject a pending one through DepartureActions.
 * m_selected holds the ids of the chosen orders and is kept to confirmable ones: setSelected
 * ignores other orders, and showDeparture drops ids that are no longer confirmable. Every new
 * departure record goes through fill, which rebuilds the table and the counts. confirm and reject
 * share m_busy so that only one request runs at a time, and both check whether the dialog was
 * destroyed while they were waiting.
 */
#include "client/tours/views/capacity_dialog.h"

#include "client/core/api/api_error.h"
#include "client/tours/departure_actions.h"
#include "client/tours/departure_ledger.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/stat_card.h"
#include "client/ui/toast.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

// Cell text wraps and can be selected with the mouse, but not edited.
QLabel* cellText(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setContentsMargins(8, 6, 8, 6);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

CapacityConfirmationDialog::CapacityConfirmationDialog(DepartureRecord departure,
                                                       DepartureActions& actions,
                                                       bool closesAfterConfirm, QWidget* parent)
    : QWidget(parent),
      m_departure(std::move(departure)),
      m_actions(actions),
      m_closesAfterConfirm(closesAfterConfirm),
      m_table(new QTableWidget(this)),
      m_remark(new QLineEdit(this)) {
    setObjectName(u"capacityDialog"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 0);
    outer->setSpacing(12);
    auto* note =
        new QLabel(u"仅已由财务确认全款的订单可确认容量；定金和待审核收款订单保持待确认。"_s, this);
    note->setObjectName(u"hint"_s);
    note->setWordWrap(true);
    outer->addWidget(note);
    auto* counts = new QHBoxLayout;
    // The four value labels are stored in m_counts in this order, which updateCounts and
    // countsText depend on.
    for (const QString& label : {u"计划名额"_s, u"已确认"_s, u"待确认"_s, u"本次选择"_s}) {
        auto* box = new QFrame(this);
        box->setObjectName(u"card"_s);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(14, 8, 14, 8);
        auto* name = new QLabel(label, box);
        name->setObjectName(u"hint"_s);
        auto* value = new QLabel(box);
        value->setObjectName(u"statValue"_s);
        boxLayout->addWidget(name);
        boxLayout->addWidget(value);
        counts->addWidget(box);
        m_counts.append(value);
    }
    outer->addLayout(counts);
    const QStringList headers{u"选择"_s,     u"订单信息"_s, u"客户信息"_s,
                              u"订单备注"_s, u"财务确认"_s, u"游客信息"_s,
                              u"人数"_s,     u"容量状态"_s, u"操作"_s};
    // The column count comes from the header list, and the nine widths below match it by position.
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAccessibleName(u"容量订单"_s);
    const QList<int> widths{54, 180, 170, 120, 170, 200, 60, 90, 80};
    for (int c = 0; c < widths.size(); ++c)
        m_table->setColumnWidth(c, widths[c]);
    m_table->horizontalHeader()->setStretchLastSection(true);
    outer->addWidget(m_table, 1);
    m_remark->setPlaceholderText(u"可填写本次确认的说明"_s);
    outer->addWidget(labelledField(this, u"确认备注"_s, m_remark).box);
    auto* footer = new QFrame(this);
    footer->setObjectName(u"modalFooter"_s);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 10, 0, 12);
    footerLayout->addStretch(1);
    auto* close = makeButton(footer, u"关闭"_s);
    m_confirm = makeButton(footer, u"确认所选容量"_s, u"primary"_s);
    footerLayout->addWidget(close);
    footerLayout->addWidget(m_confirm);
    outer->addWidget(footer);
    connect(close, &QPushButton::clicked, this, &CapacityConfirmationDialog::closeRequested);
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    // Opening selects every confirmable order and starts with an empty remark.
    m_selected = confirmableOrderIds(m_departure.capacityOrders);
    fill();
}

// Keeps only those selected ids that are still confirmable in the new record, e.g. a selection of
// {A, B} where only B is still confirmable becomes {B}.
void CapacityConfirmationDialog::showDeparture(const DepartureRecord& departure) {
    m_departure = departure;
    QStringList still;
    const QStringList confirmable = confirmableOrderIds(m_departure.capacityOrders);
    for (const QString& id : std::as_const(m_selected)) {
        if (confirmable.contains(id))
            still.append(id);
    }
    m_selected = still;
    fill();
}

void CapacityConfirmationDialog::setSelected(const QString& orderId, bool selected) {
    const auto it =
        std::find_if(m_departure.capacityOrders.begin(), m_departure.capacityOrders.end(),
                     [&orderId](const CapacityOrder& o) { return o.id == orderId; });
    // Unknown ids and orders that are not confirmable are ignored, so the selection never contains
    // them.
    if (it == m_departure.capacityOrders.end() || !isConfirmable(*it))
        return;
    // Removing the id first keeps it listed at most once, whether or not it was already selected.
    m_selected.removeAll(orderId);
    if (selected)
        m_selected.append(orderId);
    // Only the counts are refreshed; the toggled checkbox already shows its state, so the table is
    // not rebuilt under it.
    updateCounts();
}

int CapacityConfirmationDialog::selectedSeatCount() const {
    return selectedSeats(m_departure.capacityOrders, m_selected);
}

// Joins the four count texts with '/', e.g. "20/8/3/5".
QString CapacityConfirmationDialog::countsText() const {
    QStringList parts;
    for (const QLabel* label : m_counts)
        parts.append(label->text());
    return parts.join(u'/');
}

void CapacityConfirmationDialog::setRemark(const QString& remark) {
    m_remark->setText(remark);
}

void CapacityConfirmationDialog::updateCounts() {
    // The values follow the order of the four boxes: plan capacity, confirmed and pending from the
    // record, then the seats of the current selection.
    const QList<int> values{m_departure.maxCapacity, m_departure.confirmedCount,
                            m_departure.pendingCount, selectedSeatCount()};
    for (int i = 0; i < m_counts.size(); ++i)
        m_counts[i]->setText(QString::number(values[i]));
}

void CapacityConfirmationDialog::fill() {
    const QList<CapacityOrder>& orders = m_departure.capacityOrders;
    m_table->clearContents();
    // Every row is rebuilt from m_departure, and each checkbox takes its state from m_selected
    // rather than from earlier widgets.
    m_table->setRowCount(int(orders.size()));
    for (int r = 0; r < orders.size(); ++r) {
        const CapacityOrder& o = orders[r];
        auto* check = new QCheckBox;
        check->setAccessibleName(u"选择订单 "_s + o.orderNo);
        // Disabled checkboxes mark orders that cannot be confirmed.
        check->setEnabled(isConfirmable(o));
        check->setChecked(m_selected.contains(o.id));
        const QString id = o.id;
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) { setSelected(id, on); });
        auto* holder = new QWidget;
        auto* holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(12, 0, 0, 0);
        holderLayout->addWidget(check);
        m_table->setCellWidget(r, 0, holder);
        QStringList dateAndProduct{o.orderDate, o.productName};
        // Empty date or product parts are dropped so no stray separator appears, e.g. a missing
        // date leaves just the product name.
        dateAndProduct.removeAll(QString());
        m_table->setCellWidget(r, 1,
                               cellText(o.orderNo + u"\n"_s + dateAndProduct.join(u" · "_s) +
                                        u"\n"_s + formatDepartureMoney(o.amount)));
        m_table->setCellWidget(
            r, 2,
            cellText(orDash(o.customerName) + u"\n"_s + orDash(o.contactPerson) + u" "_s +
                     orDash(o.contactPhone) + u"\n销售："_s + orDash(o.handlerName)));
        m_table->setCellWidget(r, 3, cellText(orDash(o.orderRemark)));
        QString finance = o.collectionStatus + u"\n"_s +
                          formatDepartureMoney(o.confirmedPaymentAmount) + u" / "_s +
                          formatDepartureMoney(o.amount);
        // Orders that are not fully paid get an extra line saying they can join only after finance
        // confirms full payment.
        if (!o.isFullyPaid)
            finance += u"\n财务全款确认后可入团期"_s;
        m_table->setCellWidget(r, 4, cellText(finance));
        QStringList people;
        for (const CapacityTourist& t : o.tourists) {
            // Each tourist shows name, type and phone, using the id card when the phone is empty;
            // empty parts are left out.
            QStringList parts{t.name, t.type, t.phone.isEmpty() ? t.idCard : t.phone};
            parts.removeAll(QString());
            people.append(parts.join(u" · "_s));
        }
        m_table->setCellWidget(r, 5, cellText(people.isEmpty() ? u"-"_s : people.join(u'\n')));
        m_table->setCellWidget(r, 6, cellText(QString::number(o.touristCount)));
        const QString status = capacityStatusLabel(o.capacityStatus);
        // The tone is chosen by label text: 已确认 gives success, 已驳回 gives danger, and anything else
        // gives warn.
        m_table->setCellWidget(r, 7,
                               new ui::StatusTag(status, status == u"已确认"   ? ui::Tone::Success
                                                         : status == u"已驳回" ? ui::Tone::Danger
                                                                               : ui::Tone::Warn));
        // Only pending orders get a reject button; all other rows leave the operation cell empty.
        if (status == u"待确认") {
            auto* reject = makeButton(nullptr, u"驳回"_s, u"text"_s);
            reject->setAccessibleName(u"驳回订单 "_s + o.orderNo);
            connect(reject, &QPushButton::clicked, this, [this, id] { this->reject(id); });
            m_table->setCellWidget(r, 8, reject);
        }
        // Row height allows at least three tourist lines: 22 per line plus 12, never below 72. For
        // example, 5 tourists give 22*5+12 = 122, while 0 to 3 tourists give max(72, 78) = 78.
        m_table->setRowHeight(
            r, std::max(72, 22 * int(std::max<qsizetype>(3, o.tourists.size())) + 12));
    }
    updateCounts();
}

QCoro::Task<void> CapacityConfirmationDialog::confirm() {
    // If a confirm or reject request is already running, this call does nothing.
    if (m_busy)
        co_return;
    if (m_selected.isEmpty()) {
        ui::toastWarning(this, u"请选择可确认容量的订单"_s);
        co_return;
    }
    // self becomes null if the dialog is destroyed during the await, and after that no member may
    // be touched.
    QPointer<CapacityConfirmationDialog> self(this);
    m_busy = true;
    m_confirm->setEnabled(false);
    QString failure;
    std::pair<DepartureRecord, int> result;
    try {
        auto awaited = co_await m_actions.confirmCapacity(m_departure.id, m_selected,
                                                          m_remark->text().trimmed());
        result = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        // A blank server message falls back to a generic failure text.
        failure = error.message().trimmed().isEmpty() ? u"确认容量失败"_s : error.message();
    }
    if (!self)
        co_return;
    // The busy state is cleared before either outcome is shown, so the user can retry after a
    // failure.
    m_busy = false;
    m_confirm->setEnabled(true);
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        co_return;
    }
    ui::toastSuccess(this, u"已确认 %1 个名额"_s.arg(result.second));
    // The selection and remark are cleared before showDeparture, so the new record starts with
    // nothing selected.
    m_selected.clear();
    m_remark->clear();
    showDeparture(result.first);
    Q_EMIT departureChanged(result.first);
    // The closeRequested signal is emitted only on success and only when the dialog was built to
    // close after confirming.
    if (m_closesAfterConfirm)
        Q_EMIT closeRequested();
}

// Unlike confirm, this leaves the confirm button enabled while it runs; m_busy alone blocks a
// second request.
QCoro::Task<void> CapacityConfirmationDialog::reject(QString orderId) {
    if (m_busy)
        co_return;
    QPointer<CapacityConfirmationDialog> self(this);
    m_busy = true;
    QString failure;
    DepartureRecord updated;
    try {
        auto awaited = co_await m_actions.rejectCapacity(m_departure.id, orderId);
        updated = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().trimmed().isEmpty() ? u"驳回容量失败"_s : error.message();
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        co_return;
    }
    // The wording of the success toast depends on m_closesAfterConfirm.
    ui::toastSuccess(this, m_closesAfterConfirm ? u"该订单容量申请已驳回"_s : u"容量申请已驳回"_s);
    // The current selection is kept, filtered against the updated record.
    showDeparture(updated);
    Q_EMIT departureChanged(updated);
}

}  // namespace xianyue::tours::views
