/*
 * Builds the in-window batch form for a customer selection and runs the chosen operation through
 * the window's CustomerStore. Choosing a radio button sets operation_ and calls refresh, which
 * sets the description, the confirm text and style, the visible field page and whether confirm is
 * enabled. Confirm re-checks the choice, then run marks the form busy, awaits runOperation and
 * reports the clamped count. On any success, the store's lists are invalidated and completed is
 * emitted, which the opener uses to accept the dialog. Owner and store options are rebuilt
 * whenever the store signals new data, keeping the user's choices.
 */
#include "client/customers/customer_batch_dialog.h"

#include "client/core/access/permissions.h"
#include "client/core/api/api_error.h"
#include "client/core/window/window_context.h"
#include "client/customers/current_user.h"
#include "client/customers/customer_store.h"
#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/select_inputs.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"

#include <QButtonGroup>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

// Puts a caption above an input. The buddy link and the accessible name tie the caption to the
// input for keyboard and assistive use.
QWidget* labelled(const QString& label, QWidget* input, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* title = new QLabel(label, box);
    title->setBuddy(input);
    layout->addWidget(title);
    layout->addWidget(input);
    input->setAccessibleName(label);
    return box;
}

QList<ui::SelectOption> storeOptions(const QList<ReferenceOption>& stores) {
    QList<ui::SelectOption> options;
    for (const ReferenceOption& store : stores)
        options.append({store.label, store.value});
    return options;
}

void showMessage(QWidget* anchor, const BatchResultMessage& message) {
    switch (message.tone) {
        case MessageTone::Success:
            ui::toastSuccess(anchor, message.text);
            break;
        case MessageTone::Warning:
            ui::toastWarning(anchor, message.text);
            break;
        case MessageTone::Error:
            ui::toastError(anchor, message.text);
            break;
    }
}

// The logged-in user as an owner candidate, so they can be offered alongside the store's owner
// list.
OwnerCandidate currentOwner(core::WindowContext& context) {
    const core::CurrentUser user = currentUserOf(context);
    return {user.user_id, user.name};
}

}  // namespace

CustomerBatchOperationDialog::CustomerBatchOperationDialog(core::WindowContext& context,
                                                           QStringList selectedIds, QWidget* parent)
    : QWidget(parent), context_(context), ids_(distinctCustomerIds(selectedIds)) {
    setObjectName(u"customerBatchOperationDialog"_s);
    setAccessibleName(u"批量操作"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 20);
    layout->setSpacing(ui::theme::spacing * 2);

    auto* choices = new QWidget(this);
    auto* grid = new QGridLayout(choices);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(ui::theme::spacing * 2);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    int index = 0;
    for (const BatchOperationInfo& info : batchOperations()) {
        auto* button = new QRadioButton(info.label, choices);
        button->setAccessibleName(info.label);
        // Operations the session may not run stay visible but disabled.
        button->setEnabled(allows(info.operation));
        group_->addButton(button);
        // Two choices per row, so indexes 0 to 3 fill a two-by-two grid in table order.
        grid->addWidget(button, index / 2, index % 2);
        buttons_.append({info.operation, button});
        const BatchOperation operation = info.operation;
        // Only the button that turns on reacts. The one that turns off in the exclusive group is
        // ignored.
        connect(button, &QRadioButton::toggled, this, [this, operation](bool on) {
            if (on)
                chooseOperation(operation);
        });
        ++index;
    }
    layout->addWidget(choices);

    description_ = new QLabel(this);
    description_->setWordWrap(true);
    description_->setProperty("muted", true);
    layout->addWidget(description_);

    // One page per operation's fields, so the dialog keeps one height whichever is chosen.
    fields_ = new QStackedWidget(this);
    // Page 0 is empty and serves Delete, Pool and no choice. Page 1 holds the assign fields and
    // page 2 the target store, matching the indexes refresh sets.
    fields_->addWidget(new QWidget(fields_));
    assignBox_ = new QWidget(fields_);
    auto* assignLayout = new QVBoxLayout(assignBox_);
    assignLayout->setContentsMargins(0, 0, 0, 0);
    assignLayout->setSpacing(ui::theme::spacing * 2);
    owners_ = new ui::MultiSelectInput(assignBox_);
    owners_->setPlaceholder(u"请选择已开通账号且在职的员工"_s);
    assignLayout->addWidget(labelled(u"负责人"_s, owners_, assignBox_));
    assignStore_ = new ui::SelectInput(assignBox_);
    assignStore_->setPlaceholder(u"不调整门店"_s);
    assignLayout->addWidget(labelled(u"归属门店"_s, assignStore_, assignBox_));
    assignLayout->addStretch(1);
    fields_->addWidget(assignBox_);

    storeBox_ = new QWidget(fields_);
    auto* storeLayout = new QVBoxLayout(storeBox_);
    storeLayout->setContentsMargins(0, 0, 0, 0);
    targetStore_ = new ui::SelectInput(storeBox_);
    targetStore_->setPlaceholder(u"请选择目标门店"_s);
    storeLayout->addWidget(labelled(u"目标门店"_s, targetStore_, storeBox_));
    storeLayout->addStretch(1);
    fields_->addWidget(storeBox_);
    layout->addWidget(fields_);
    layout->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    cancel_ = new QPushButton(u"取消"_s, this);
    cancel_->setAccessibleName(u"取消"_s);
    confirm_ = new QPushButton(this);
    confirm_->setProperty("variant", u"primary"_s);
    footer->addWidget(cancel_);
    footer->addWidget(confirm_);
    layout->addLayout(footer);

    connect(cancel_, &QPushButton::clicked, this, &CustomerBatchOperationDialog::closeRequested);
    connect(confirm_, &QPushButton::clicked, this, &CustomerBatchOperationDialog::confirm);
    // Picking owners or a target store can make confirm ready, so both refresh.
    connect(owners_, &ui::MultiSelectInput::valuesChanged, this, [this] { refresh(); });
    connect(targetStore_, &ui::SelectInput::valueChanged, this, [this] { refresh(); });

    CustomerStore& store = context_.store<CustomerStore>();
    connect(&store, &CustomerStore::ownersChanged, this,
            &CustomerBatchOperationDialog::refreshOwnerOptions);
    connect(&store, &CustomerStore::referencesChanged, this,
            &CustomerBatchOperationDialog::refreshStoreOptions);
    // The options are filled once here, then again on each store signal.
    refreshOwnerOptions();
    refreshStoreOptions();
    refresh();
}

bool CustomerBatchOperationDialog::allows(BatchOperation operation) const {
    const BatchOperationInfo* info = batchOperationInfo(operation);
    // Asks the session's permission check with the operation's code. None has no table entry and
    // is never allowed.
    return info && modules::sessionPermissionCheck(context_)(info->permission);
}

QRadioButton* CustomerBatchOperationDialog::operationButton(BatchOperation operation) const {
    for (const auto& [op, button] : buttons_) {
        if (op == operation)
            return button;
    }
    return nullptr;
}

void CustomerBatchOperationDialog::chooseOperation(BatchOperation operation) {
    operation_ = operation;
    // Checking the button fires toggled, which calls this method again. The second call finds the
    // button already checked, so the recursion stops there.
    if (QRadioButton* button = operationButton(operation); button && !button->isChecked())
        button->setChecked(true);
    refresh();
}

void CustomerBatchOperationDialog::refreshOwnerOptions() {
    QList<OwnerCandidate> ordered = context_.store<CustomerStore>().owners();
    const OwnerCandidate current = currentOwner(context_);
    // The current user is added only when both id and name are known.
    if (!current.id.isEmpty() && !current.name.isEmpty())
        appendOwnerCandidates(ordered, {current});
    QList<ui::SelectOption> options;
    for (const OwnerCandidate& owner : ordered)
        options.append({owner.name, owner.id});
    // The chosen values are read before the options are replaced and set again afterwards, so a
    // reload does not clear the selection.
    const QStringList chosen = owners_->values();
    owners_->setOptions(options);
    owners_->setValues(chosen);
}

void CustomerBatchOperationDialog::refreshStoreOptions() {
    const QList<ui::SelectOption> stores = storeOptions(context_.store<CustomerStore>().stores());
    // On the assign page the store is optional, so its list starts with an empty-valued "不调整门店"
    // option. The target store list lacks it because a store is required there.
    QList<ui::SelectOption> optional{{u"不调整门店"_s, QString()}};
    optional.append(stores);
    const QString assignChosen = assignStore_->value();
    const QString targetChosen = targetStore_->value();
    assignStore_->setOptions(optional);
    assignStore_->setValue(assignChosen);
    targetStore_->setOptions(stores);
    targetStore_->setValue(targetChosen);
}

void CustomerBatchOperationDialog::refresh() {
    const int count = int(ids_.size());
    description_->setText(batchDescription(operation_, count));
    confirm_->setText(batchConfirmText(operation_));
    confirm_->setAccessibleName(confirm_->text());
    confirm_->setProperty("variant",
                          operation_ == BatchOperation::Delete ? u"danger"_s : u"primary"_s);
    // Unpolish and polish make the style sheet pick up the changed variant property.
    confirm_->style()->unpolish(confirm_);
    confirm_->style()->polish(confirm_);
    fields_->setCurrentIndex(operation_ == BatchOperation::Assign  ? 1
                             : operation_ == BatchOperation::Store ? 2
                                                                   : 0);
    // Confirm stays off while running. Assign also needs at least one owner, and Store needs a
    // target. For example, Store with no target keeps confirm disabled.
    bool ready = operation_ != BatchOperation::None && !running_;
    if (operation_ == BatchOperation::Assign)
        ready = ready && !owners_->values().isEmpty();
    if (operation_ == BatchOperation::Store)
        ready = ready && !targetStore_->value().isEmpty();
    confirm_->setEnabled(ready);
    cancel_->setEnabled(!running_);
}

void CustomerBatchOperationDialog::confirm() {
    if (running_)
        return;
    // Repeats refresh's checks and adds permission and an empty selection. Only the first failing
    // reason is shown, and nothing runs.
    QString refusal;
    if (operation_ == BatchOperation::None)
        refusal = u"请选择批量处理类型"_s;
    else if (!allows(operation_))
        refusal = u"当前账号暂无执行该批量操作的权限"_s;
    else if (ids_.isEmpty())
        refusal = u"请先选择客户"_s;
    else if (operation_ == BatchOperation::Assign && owners_->values().isEmpty())
        refusal = u"请选择已开通账号且在职的员工"_s;
    else if (operation_ == BatchOperation::Store && targetStore_->value().isEmpty())
        refusal = u"请选择目标门店"_s;
    if (!refusal.isEmpty()) {
        ui::toastWarning(this, refusal);
        return;
    }
    // run's task is not awaited here, so it carries on after confirm returns.
    run();
}

QCoro::Task<int> CustomerBatchOperationDialog::runOperation() {
    // Arguments are named before each co_await: temporaries inside a co_await expression are
    // not safe with the compiler this builds with.
    CustomerStore& store = context_.store<CustomerStore>();
    // The request uses a copy of the selection as it was when started.
    const QStringList ids = ids_;
    const int selected = int(ids.size());
    qint64 reported = 0;
    switch (operation_) {
        case BatchOperation::Delete: {
            auto awaited = co_await store.batchDelete(ids);
            reported = std::move(awaited);
            break;
        }
        case BatchOperation::Assign: {
            BatchAssignment assignment;
            assignment.customerIds = ids;
            assignment.ownerIds = owners_->values();
            // An empty value, from the "不调整门店" option, is passed as is.
            assignment.storeId = assignStore_->value();
            auto awaited = co_await store.batchAssign(std::move(assignment));
            reported = std::move(awaited);
            break;
        }
        case BatchOperation::Store: {
            const QString storeId = targetStore_->value();
            // The store's name is looked up among the loaded store options and sent with its id.
            const QString storeName = optionLabel(store.stores(), storeId);
            auto awaited = co_await store.batchUpdateStore(ids, storeId, storeName);
            reported = std::move(awaited);
            break;
        }
        case BatchOperation::Pool: {
            auto awaited = co_await store.moveToPool(ids, 5);
            reported = std::move(awaited);
            break;
        }
        // None leaves the count at 0.
        case BatchOperation::None:
            break;
    }
    co_return clampBatchCount(reported, selected);
}

QCoro::Task<void> CustomerBatchOperationDialog::run() {
    // The dialog may be destroyed while the operation is awaited, so self is checked after the
    // await before any member is touched.
    const QPointer<CustomerBatchOperationDialog> self(this);
    const BatchOperation operation = operation_;
    const int selected = int(ids_.size());
    // Messages go to the window, which outlives this dialog when it closes on success.
    const QPointer<QWidget> anchor(window());
    // running_ disables both buttons through refresh and makes confirm ignore further clicks until
    // the operation ends.
    running_ = true;
    refresh();
    int succeeded = 0;
    try {
        auto awaited = co_await runOperation();
        succeeded = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        // When the dialog is gone, the error is dropped without a message.
        if (!self)
            co_return;
        running_ = false;
        refresh();
        const BatchOperationInfo* info = batchOperationInfo(operation);
        // An error whose message is blank shows the operation's own failure text instead.
        ui::toastError(
            this, error.message().trimmed().isEmpty() ? info->requestFailure : error.message());
        co_return;
    }
    if (!self)
        co_return;
    running_ = false;
    refresh();
    const BatchResultMessage message = batchResultMessage(operation, succeeded, selected);
    // Lists are invalidated and completed is emitted only when at least one customer succeeded. A
    // total failure leaves the dialog open, with the error toast shown.
    if (succeeded > 0) {
        context_.store<CustomerStore>().invalidateLists();
        Q_EMIT completed();
    }
    if (anchor)
        showMessage(anchor, message);
}

CustomerBatchOperationDialog* openCustomerBatchOperationDialog(core::WindowContext& context,
                                                               QWidget* anchor,
                                                               const QStringList& selectedIds,
                                                               std::function<void()> onCompleted) {
    // An empty or all-blank selection shows a warning and opens nothing, returning null.
    if (distinctCustomerIds(selectedIds).isEmpty()) {
        ui::toastWarning(anchor, u"请先选择客户"_s);
        return nullptr;
    }
    auto* form = new CustomerBatchOperationDialog(context, selectedIds);
    auto* dialog = ui::InWindowDialog::openWith(anchor, u"批量操作"_s, form, 560);
    // Cancel rejects the overlay. Completion accepts it first and then calls onCompleted when one
    // was given.
    QObject::connect(form, &CustomerBatchOperationDialog::closeRequested, dialog,
                     &ui::ModalOverlay::reject);
    QObject::connect(form, &CustomerBatchOperationDialog::completed, dialog,
                     [dialog, onCompleted = std::move(onCompleted)] {
                         dialog->accept();
                         if (onCompleted)
                             onCompleted();
                     });
    return form;
}

}  // namespace xianyue::customers
