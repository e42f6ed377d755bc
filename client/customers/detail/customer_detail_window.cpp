/*
 * Hosts the customer detail in a window of its own and its small forms in a secondary window, and
 * opens the detail either way. The detail view builds a CustomerDetailDialog from its payload and
 * listens for secondary results sent to its window label. A secondary view builds one form chosen
 * by the payload's form kind and sends the change through its own backend. It then forwards the
 * result to the detail window by label and emits done. openCustomerDetailView tries a separate
 * window first and falls back to an in-window dialog.
 */
#include "client/customers/detail/customer_detail_window.h"

#include "client/core/api/api_error.h"
#include "client/core/dialogs/dialog_relay.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_detail_input.h"
#include "client/customers/customer_relatives.h"
#include "client/customers/detail/customer_detail_backend.h"
#include "client/customers/detail/customer_detail_dialog.h"
#include "client/customers/detail/customer_detail_forms.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/toast.h"
#include "client/ui/window_empty_state.h"
#include "host/event_hub.h"

#include <QJsonArray>
#include <QVBoxLayout>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kDetailWindowSize{1180, 880};
constexpr QSize kDetailWindowMinimumSize{960, 680};

// Reads an array of {value, label} objects into options, leaving the third member empty.
QList<ReferenceOption> optionsFrom(const QJsonValue& value) {
    QList<ReferenceOption> options;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject object = item.toObject();
        options.append(
            {object.value(u"value"_s).toString(), object.value(u"label"_s).toString(), {}});
    }
    return options;
}

}  // namespace

CustomerDetailWindowView::CustomerDetailWindowView(core::WindowContext& context,
                                                   const QJsonValue& payload, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::optional<CustomerDetailInput> input =
        CustomerDetailInput::fromJson(payload.toObject());
    // When CustomerDetailInput can't read the payload, the window shows an empty state and returns
    // before any dialog or listener is made.
    if (!input) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到客户资料"_s));
        return;
    }
    dialog_ = new CustomerDetailDialog(context, *input, this);
    layout->addWidget(dialog_);
    connect(dialog_, &CustomerDetailDialog::closeRequested, this, [this] { window()->close(); });
    if (host::EventHub* events = context.events()) {
        // The listener holds a QPointer, so an event that arrives after the dialog is gone is
        // dropped. The view is the listener's context.
        const QPointer<CustomerDetailDialog> dialog(dialog_);
        events->listen(context.label(), core::windowEventName(kSecondaryResultTopic), this,
                       [dialog](const host::HostEvent& event) {
                           if (dialog)
                               dialog->applySecondaryResult(event.payload.toObject());
                       });
    }
    dialog_->loadAssociations();
}

CustomerSecondaryWindowView::CustomerSecondaryWindowView(core::WindowContext& context,
                                                         const QJsonValue& payload, QWidget* parent)
    : QWidget(parent), context_(context), backend_(new CustomerDetailBackend(context, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // customer_ keeps the raw customer object, and each submission normalizes it again.
    const QJsonObject input = payload.toObject();
    kind_ = input.value(u"form"_s).toString();
    detailLabel_ = input.value(u"detailLabel"_s).toString();
    customer_ = input.value(u"customer"_s).toObject();
    const CustomerRecord customer = normalizeCustomer(customer_);
    // Without a customer id, or without the label of the detail window to report to, no form is
    // built.
    if (customer.customerId.isEmpty() || detailLabel_.isEmpty()) {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到客户资料"_s));
        return;
    }
    if (kind_ == u"tags") {
        const QList<ReferenceOption> options = optionsFrom(input.value(u"tagOptions"_s));
        auto* form = new CustomerTagsForm(options, customer.tagIds, this);
        // Names follow the chosen ids. Each name is the option's label if there is one, else the
        // name the record held at that id's position, else the id itself. For example, ids [a, x]
        // where only a has an option and x was the record's second tag give [a's label, the
        // record's second name].
        connect(form, &CustomerTagsForm::submitted, this, [this, options](const QStringList& ids) {
            CustomerRecord record = normalizeCustomer(customer_);
            QStringList names;
            for (const QString& id : ids) {
                const QString label = optionLabel(options, id);
                const qsizetype old = record.tagIds.indexOf(id);
                names.append(!label.isEmpty()                           ? label
                             : old >= 0 && old < record.tagNames.size() ? record.tagNames.at(old)
                                                                        : id);
            }
            record.tagIds = ids;
            record.tagNames = names;
            // Tags are saved through a whole-record save action.
            submitMutation(u"save"_s, record.toJson(), {}, {}, u"客户标签已保存"_s);
        });
        form_ = form;
    } else if (kind_ == u"owner") {
        auto* form = new CustomerOwnerForm(readOwnerCandidates(input.value(u"ownerOptions"_s)),
                                           customer.ownerId, this);
        connect(form, &CustomerOwnerForm::submitted, this, [this](const QString& ownerId) {
            submitMutation(u"assign-owner"_s, customer_, ownerId, {}, u"负责人已分配"_s);
        });
        form_ = form;
    } else if (kind_ == u"merge") {
        auto* form = new CustomerMergeForm(context, customer.customerId, this);
        connect(form, &CustomerMergeForm::submitted, this, [this](const QString& sourceId) {
            submitMutation(u"merge"_s, customer_, {}, sourceId, u"客户已合并"_s);
        });
        form_ = form;
    } else if (kind_ == u"relation") {
        const QJsonObject relative = input.value(u"relative"_s).toObject();
        auto* form = new CustomerRelationDialog(customer, relative, this);
        // A relative without relative_id is created, and one that has it is updated.
        const QString action =
            relative.value(u"relative_id"_s).toString().isEmpty() ? u"create"_s : u"update"_s;
        connect(form, &CustomerRelationDialog::submitted, this,
                [this, action](const QJsonObject& value) { submitRelative(action, value); });
        form_ = form;
    } else {
        layout->addWidget(ui::buildWindowEmptyState(this, u"未找到客户操作"_s));
        return;
    }
    layout->addWidget(form_);
    // Cancel only emits done; the connection made in installCustomerDetail closes the window.
    connect(form_, &DetailFormBase::cancelled, this, &CustomerSecondaryWindowView::done);
}

// Sends the kind, action and result to the detail window named by detailLabel_, passing this
// window's label too. Nothing is sent when the context has no event hub.
void CustomerSecondaryWindowView::forward(const QString& kind, const QString& action,
                                          const QJsonObject& result) {
    if (host::EventHub* events = context_.events())
        events->emitTo(detailLabel_, core::windowEventName(kSecondaryResultTopic),
                       QJsonObject{{u"kind"_s, kind}, {u"action"_s, action}, {u"result"_s, result}},
                       context_.label());
}

QCoro::Task<void> CustomerSecondaryWindowView::submitMutation(QString action, QJsonObject customer,
                                                              QString ownerId, QString sourceId,
                                                              QString successText) {
    // The view may be deleted while the request is awaited, for example when its window closes.
    // After the await, nothing touches this unless self is still set.
    const QPointer<CustomerSecondaryWindowView> self(this);
    form_->setBusy(true);
    // On success the form stays busy, since done closes the window. On failure it is re-enabled
    // and shows the service's message, or a fallback when that message is empty.
    CustomerMutation mutation{action, normalizeCustomer(customer), ownerId, sourceId};
    try {
        const CustomerRecord saved = co_await backend_->mutate(std::move(mutation));
        if (!self)
            co_return;
        forward(u"mutation"_s, action,
                {{u"customerID"_s, saved.customerId}, {u"customer"_s, saved.toJson()}});
        ui::toastSuccess(this, successText);
        Q_EMIT done();
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        form_->setBusy(false);
        form_->showProblem(error.message().isEmpty() ? u"客户操作失败"_s : error.message());
    }
}

QCoro::Task<void> CustomerSecondaryWindowView::submitRelative(QString action,
                                                              QJsonObject relative) {
    const QPointer<CustomerSecondaryWindowView> self(this);
    form_->setBusy(true);
    // The customer id comes from the stored customer and the relative_id from the submitted value;
    // that relative_id is empty when adding.
    const QString customerId = normalizeCustomer(customer_).customerId;
    RelativeChange change{action, customerId, relative,
                          relative.value(u"relative_id"_s).toString()};
    try {
        const QJsonArray relatives = co_await backend_->changeRelative(std::move(change));
        if (!self)
            co_return;
        forward(u"relative"_s, action,
                {{u"customerID"_s, customerId}, {u"relatives"_s, relatives}});
        ui::toastSuccess(this, action == u"create" ? u"关系人已添加"_s : u"关系人资料已保存"_s);
        Q_EMIT done();
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        form_->setBusy(false);
        form_->showProblem(error.message().isEmpty() ? u"关系人保存失败"_s : error.message());
    }
}

void openCustomerDetailView(QWidget* anchor, core::WindowContext& context,
                            const CustomerDetailInput& input) {
    core::DialogWindowRequest request;
    request.kind = u"customer-detail"_s;
    request.title = input.title;
    request.payload = input.toJson();
    request.size = kDetailWindowSize;
    request.minimumSize = kDetailWindowMinimumSize;
    // When openDialogWindow succeeds, nothing more is done. Otherwise the detail runs in an
    // in-window dialog over anchor.
    if (core::openDialogWindow(context, request))
        return;
    auto* dialog = new CustomerDetailDialog(context, input);
    auto* overlay = ui::InWindowDialog::openWith(anchor, input.title, dialog, 1080);
    // In the overlay, a close request rejects the in-window dialog instead of closing a window.
    QObject::connect(dialog, &CustomerDetailDialog::closeRequested, overlay,
                     &ui::InWindowDialog::reject);
    dialog->loadAssociations();
}

}  // namespace xianyue::customers
