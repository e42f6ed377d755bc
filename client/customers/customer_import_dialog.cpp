/*
 * Lets the user pick an owner and a store, choose a CSV file, and send its rows to the
 * CustomerStore as one batch import. refreshOptions fills both selects from the store and runs
 * again whenever owners or references change, keeping the current picks. chooseAndImport checks
 * the picks against the same lists, asks the chooser for a path, and starts importFile. importFile
 * reads the file within the size limit, parses it with readCustomerImportFile, posts the batch
 * while busy_ is set, and reports the combined outcome. openCustomerImport checks the import
 * permission and hosts the form in an in-window dialog that closes on imported or closeRequested.
 */
#include "client/customers/customer_import_dialog.h"

#include "client/core/api/api_error.h"
#include "client/core/window/window_context.h"
#include "client/customers/current_user.h"
#include "client/customers/customer_create.h"
#include "client/customers/customer_permissions.h"
#include "client/customers/customer_store.h"
#include "client/modules/dialogs/module_detail_dialog.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/select_inputs.h"
#include "client/ui/style.h"
#include "client/ui/toast.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

namespace {

// This is the default chooser. Its filter only narrows what the dialog shows, so chooseAndImport
// still checks the extension.
QString chooseCsvFile(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, u"选择 CSV 文件"_s, QString(),
                                        u"CSV 文件 (*.csv)"_s);
}

// The label becomes the input's buddy and also gives the input its accessible name.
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

// The file's bytes, or the refusal to show.
struct FileRead {
    QByteArray bytes;
    // An empty refusal means the read succeeded; importFile checks only this field.
    QString refusal;
};

// The size from QFileInfo is checked before opening, so an oversized file is refused without being
// read; a file that cannot be opened gives the read-failure text.
FileRead readBounded(const QString& path) {
    const QFileInfo info(path);
    if (info.size() > kMaxImportFileBytes)
        return {{}, u"CSV 文件不能超过 10MB"_s};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, u"CSV 文件读取失败"_s};
    // Read one byte past the limit: a file that grew after the size check is refused too.
    QByteArray bytes = file.read(kMaxImportFileBytes + 1);
    if (bytes.size() > kMaxImportFileBytes)
        return {{}, u"CSV 文件不能超过 10MB"_s};
    return {bytes, {}};
}

}  // namespace

CustomerImportForm::CustomerImportForm(core::WindowContext& context, QWidget* parent)
    : QWidget(parent), context_(context), chooser_(&chooseCsvFile) {
    setObjectName(u"customerImportForm"_s);
    setAccessibleName(u"导入客户"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 20);
    layout->setSpacing(ui::theme::spacing * 2);
    auto* notice = new QLabel(
        u"支持 CSV 文件。导入数据会按身份证号或姓名加手机号识别已有客户，并更新负责人、门店和客户资料。"_s,
        this);
    notice->setWordWrap(true);
    notice->setProperty("muted", true);
    layout->addWidget(notice);

    owner_ = new ui::SelectInput(this);
    owner_->setPlaceholder(u"请选择负责人"_s);
    layout->addWidget(labelled(u"导入负责人"_s, owner_, this));
    store_ = new ui::SelectInput(this);
    store_->setPlaceholder(u"请选择门店"_s);
    layout->addWidget(labelled(u"所属门店"_s, store_, this));
    layout->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    cancel_ = new QPushButton(u"取消"_s, this);
    cancel_->setAccessibleName(u"取消"_s);
    choose_ = new QPushButton(u"选择 CSV 文件"_s, this);
    choose_->setAccessibleName(u"选择 CSV 文件"_s);
    choose_->setProperty("variant", u"primary"_s);
    footer->addWidget(cancel_);
    footer->addWidget(choose_);
    layout->addLayout(footer);

    connect(cancel_, &QPushButton::clicked, this, &CustomerImportForm::closeRequested);
    connect(choose_, &QPushButton::clicked, this, &CustomerImportForm::chooseAndImport);
    // Both store signals rebuild the options, so the selects pick up owner and reference loads
    // that finish after the form opened.
    CustomerStore& store = context_.store<CustomerStore>();
    connect(&store, &CustomerStore::ownersChanged, this, &CustomerImportForm::refreshOptions);
    connect(&store, &CustomerStore::referencesChanged, this, &CustomerImportForm::refreshOptions);
    refreshOptions();
}

// Owners come from ownerChoices over the store's owners and the current user's id and name, which
// is the same list chooseAndImport checks against.
void CustomerImportForm::refreshOptions() {
    CustomerStore& store = context_.store<CustomerStore>();
    const core::CurrentUser user = currentUserOf(context_);
    QList<ui::SelectOption> owners;
    for (const OwnerCandidate& owner : ownerChoices(store.owners(), {user.user_id, user.name}))
        owners.append({owner.name, owner.id});
    // The current pick is read before setOptions and set back afterwards, so a refresh does not
    // reset what the user chose.
    const QString ownerChosen = owner_->value();
    owner_->setOptions(owners);
    owner_->setValue(ownerChosen);
    QList<ui::SelectOption> stores;
    for (const ReferenceOption& option : store.stores())
        stores.append({option.label, option.value});
    const QString storeChosen = store_->value();
    store_->setOptions(stores);
    // The first store is chosen until the user picks another.
    store_->setValue(storeChosen.isEmpty() && !stores.isEmpty() ? stores.first().value
                                                                : storeChosen);
}

// busy_ keeps a second import from starting while one is in flight.
void CustomerImportForm::chooseAndImport() {
    if (busy_)
        return;
    const QString ownerId = owner_->value();
    const QString storeId = store_->value();
    // Both picks are required before the file dialog is even shown.
    if (ownerId.isEmpty() || storeId.isEmpty()) {
        ui::toastWarning(this, u"请选择导入客户的负责人和所属门店"_s);
        return;
    }
    CustomerStore& store = context_.store<CustomerStore>();
    const core::CurrentUser user = currentUserOf(context_);
    // The picks are checked again against fresh lists, because the lists may have changed since
    // they were filled. An owner missing from ownerChoices, or a store whose optionLabel is empty,
    // is refused.
    bool ownerKnown = false;
    for (const OwnerCandidate& owner : ownerChoices(store.owners(), {user.user_id, user.name}))
        ownerKnown = ownerKnown || owner.id == ownerId;
    const QString storeName = optionLabel(store.stores(), storeId);
    if (!ownerKnown || storeName.isEmpty()) {
        ui::toastWarning(this, u"导入负责人或所属门店无效，请刷新后重试"_s);
        return;
    }
    // With no chooser installed, the path is empty and the call returns quietly, as it does for a
    // cancelled dialog.
    const QString path = chooser_ ? chooser_(this) : QString();
    if (path.isEmpty())
        return;
    // Only the extension is checked, and case does not matter, so "a.CSV" passes.
    if (!path.endsWith(u".csv"_s, Qt::CaseInsensitive)) {
        ui::toastWarning(this, u"当前仅支持 CSV 文件导入"_s);
        return;
    }
    // The task runs unawaited. The store name travels with the store id so the body can carry its
    // snapshot.
    importFile(path, ownerId, {storeId, storeName});
}

QCoro::Task<void> CustomerImportForm::importFile(QString path, QString ownerId,
                                                 ImportTarget target) {
    // Reading and parsing happen before busy_ is set, so their refusals leave the choose button
    // enabled.
    const FileRead read = readBounded(path);
    if (!read.refusal.isEmpty()) {
        ui::toastWarning(this, read.refusal);
        co_return;
    }
    // readCustomerImportFile turns the bytes into the customer rows and a local skip count; its
    // refusal stops the import before any request is sent.
    const ImportBatch batch = readCustomerImportFile(read.bytes, target);
    if (!batch.refusal.isEmpty()) {
        ui::toastWarning(this, batch.refusal);
        co_return;
    }
    const QPointer<CustomerImportForm> self(this);
    const QPointer<QWidget> anchor(window());
    busy_ = true;
    choose_->setEnabled(false);
    // Every row shares the one owner_id and store_id, plus the store name as it was when the user
    // clicked.
    const QJsonObject body{{u"customers"_s, batch.customers},
                           {u"owner_id"_s, ownerId},
                           {u"store_id"_s, target.storeId},
                           {u"store_name_snapshot"_s, target.storeName}};
    CustomerStore& store = context_.store<CustomerStore>();
    ImportAnswer answer;
    try {
        auto awaited = co_await store.batchImport(body);
        answer = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        busy_ = false;
        choose_->setEnabled(true);
        ui::toastError(this,
                       error.message().trimmed().isEmpty() ? u"客户导入失败"_s : error.message());
        co_return;
    }
    if (!self)
        co_return;
    busy_ = false;
    choose_->setEnabled(true);
    // The lists are invalidated after any batch the service accepted, even one that imported
    // nothing.
    context_.store<CustomerStore>().invalidateLists();
    // importOutcome combines the service's imported, skipped and error figures with the rows
    // skipped locally; its success flag picks the success or warning toast.
    const ImportOutcome outcome =
        importOutcome(answer.imported, answer.skipped, answer.errors, batch.skipped);
    // The handler for imported accepts the dialog, so the toast goes to the captured window
    // instead of this form.
    Q_EMIT imported();
    if (anchor) {
        if (outcome.success)
            ui::toastSuccess(anchor, outcome.message);
        else
            ui::toastWarning(anchor, outcome.message);
    }
}

CustomerImportForm* openCustomerImport(core::WindowContext& context, QWidget* anchor,
                                       std::function<void()> onImported) {
    // Without the import permission, nothing is built and nullptr is returned.
    if (!modules::sessionPermissionCheck(context)(permission::kImport)) {
        ui::toastWarning(anchor, u"当前账号暂无导入客户权限"_s);
        return nullptr;
    }
    auto* form = new CustomerImportForm(context);
    auto* dialog = ui::InWindowDialog::openWith(anchor, u"导入客户"_s, form, 560);
    QObject::connect(form, &CustomerImportForm::closeRequested, dialog, &ui::ModalOverlay::reject);
    // onImported may be empty; the list view passes none.
    QObject::connect(form, &CustomerImportForm::imported, dialog,
                     [dialog, onImported = std::move(onImported)] {
                         dialog->accept();
                         if (onImported)
                             onImported();
                     });
    return form;
}

}  // namespace xianyue::customers
