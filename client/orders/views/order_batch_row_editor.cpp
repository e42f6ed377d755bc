/*
 * One framed editor for a single batch row, keeping its own copy of the `BatchRow`. `build`
 * creates the widgets once. `syncEditors` writes `row_` into them with `syncing_` set, so the
 * handlers that fire for programmatic changes neither write back into the row nor emit `changed`.
 * User edits update `row_` directly and call `touch`, which emits `changed`. The owner passes in
 * the shared state (custom order, collection mode), the coupon choices, the row number and the
 * total text. Tourist lines are rebuilt from `row_.tourists` and find their tourist by `key`, not
 * by index.
 */
#include "client/orders/views/order_batch_row_editor.h"

#include "client/customers/customer_pickers.h"
#include "client/customers/customer_record.h"
#include "client/orders/order_amounts.h"
#include "client/ui/accessibility_check.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::orders::views {
using batch::BatchRow;
using batch::BatchTourist;
using batch::RowState;
using core::Fen;

namespace {

// A caption above its editor; the editor is named by the caption.
QWidget* captioned(const QString& caption, QWidget* editor) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(caption);
    label->setObjectName(u"fieldCaption"_s);
    label->setBuddy(editor);
    layout->addWidget(label);
    layout->addWidget(editor);
    // An accessible name the editor already has is kept; the caption is used only when the name is
    // empty.
    if (editor->accessibleName().isEmpty())
        ui::nameControl(editor, caption);
    return box;
}

// `Pending`, and any state the switch does not list, fall through to "pending". The result is
// stored as the status label's `tone` property in `syncEditors`.
QString toneOf(RowState state) {
    switch (state) {
        case RowState::Ready:
            return u"info"_s;
        case RowState::Conflict:
            return u"warn"_s;
        case RowState::Success:
            return u"success"_s;
        case RowState::Pending:
            break;
    }
    return u"pending"_s;
}

}  // namespace

OrderBatchRowEditor::OrderBatchRowEditor(core::WindowContext& context, BatchRow row,
                                         QWidget* parent)
    : QFrame(parent), context_(context), row_(std::move(row)) {
    setObjectName(u"batchOrderRow"_s);
    setFrameShape(QFrame::StyledPanel);
    build();
    syncEditors();
}

void OrderBatchRowEditor::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 8, 12, 8);
    outer->setSpacing(6);

    auto* head = new QHBoxLayout;
    title_ = new QLabel;
    title_->setObjectName(u"batchRowTitle"_s);
    status_ = new QLabel;
    status_->setObjectName(u"batchRowStatus"_s);
    status_->setWordWrap(true);
    total_ = new QLabel;
    total_->setObjectName(u"batchRowTotal"_s);
    remove_ = new QPushButton(u"删除"_s);
    remove_->setAccessibleName(u"删除"_s);
    head->addWidget(title_);
    head->addWidget(status_, 1);
    head->addWidget(total_);
    head->addWidget(remove_);
    outer->addLayout(head);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    outer->addLayout(grid);

    mode_ = new ui::SelectInput;
    mode_->setOptions({{u"已有客户"_s, u"existing"_s}, {u"新客户"_s, u"new"_s}});
    grid->addWidget(captioned(u"客户来源"_s, mode_), 0, 0);
    picker_ = new customers::CustomerRemoteSelect(context_);
    // The customer picker and the new-customer name box share grid cell (0, 1); `syncEditors`
    // shows only one of them, chosen by `row_.isNew()`.
    customerBox_ = captioned(u"客户"_s, picker_);
    grid->addWidget(customerBox_, 0, 1);
    name_ = new ui::TextInput;
    name_->setPlaceholderText(u"请输入新客户姓名"_s);
    nameBox_ = captioned(u"客户姓名"_s, name_);
    grid->addWidget(nameBox_, 0, 1);
    phone_ = new ui::TextInput;
    grid->addWidget(captioned(u"手机号"_s, phone_), 0, 2);
    identity_ = new ui::TextInput;
    identity_->setPlaceholderText(u"身份证或护照"_s);
    grid->addWidget(captioned(u"证件号"_s, identity_), 0, 3);
    touristCount_ = new QSpinBox;
    // `QSpinBox` clamps to 1–99, so a tourist list with more than 99 entries shows 99. That clamp
    // happens under `syncing_` and does not change the list.
    touristCount_->setRange(1, 99);
    grid->addWidget(captioned(u"游客人数"_s, touristCount_), 0, 4);
    touristsToggle_ = new QPushButton(u"编辑游客"_s);
    auto* toggleBox = new QWidget;
    auto* toggleLayout = new QVBoxLayout(toggleBox);
    toggleLayout->setContentsMargins(0, 0, 0, 0);
    toggleLayout->addStretch();
    toggleLayout->addWidget(touristsToggle_);
    grid->addWidget(toggleBox, 0, 5);

    // The spin box works in decimal yuan. `row_` keeps the `Fen` type, so edits pass through
    // `roundedCents` and syncs pass through `yuanNumber`.
    deposit_ = new ui::NumberInput;
    deposit_->setDecimals(2);
    deposit_->setMaximum(99'999'999);
    deposit_->setSingleStep(100);
    grid->addWidget(captioned(u"定金金额"_s, deposit_), 1, 0);
    depositTicket_ = new ui::TextInput;
    depositTicket_->setMaxLength(100);
    grid->addWidget(captioned(u"定金票号"_s, depositTicket_), 1, 1);
    groupFeeTicket_ = new ui::TextInput;
    groupFeeTicket_->setMaxLength(100);
    grid->addWidget(captioned(u"团费票号"_s, groupFeeTicket_), 1, 2);
    coupon_ = new ui::SelectInput;
    coupon_->setPlaceholder(u"无优惠券"_s);
    couponBox_ = captioned(u"优惠券"_s, coupon_);
    grid->addWidget(couponBox_, 1, 3);
    customAmount_ = new ui::NumberInput;
    customAmount_->setDecimals(2);
    customAmount_->setMaximum(99'999'999);
    customAmount_->setSingleStep(100);
    customAmountBox_ = captioned(u"订单金额"_s, customAmount_);
    grid->addWidget(customAmountBox_, 1, 4);
    customSettlement_ = new ui::NumberInput;
    customSettlement_->setDecimals(2);
    customSettlement_->setMaximum(99'999'999);
    customSettlement_->setSingleStep(100);
    customSettlementBox_ = captioned(u"结算金额"_s, customSettlement_);
    grid->addWidget(customSettlementBox_, 1, 5);

    packagesBox_ = new QWidget;
    auto* packageLayout = new QHBoxLayout(packagesBox_);
    packageLayout->setContentsMargins(0, 0, 0, 0);
    auto* packageCaption = new QLabel(u"自选包"_s);
    packageCaption->setObjectName(u"fieldCaption"_s);
    packageLayout->addWidget(packageCaption);
    for (const batch::BatchPackage& package : batch::batchPackages()) {
        auto* check = new QCheckBox(package.label);
        check->setAccessibleName(package.label);
        // The `packageId` property ties each check box to its package; both the toggle handler and
        // `syncEditors` read it back.
        check->setProperty("packageId", package.id);
        packages_.append(check);
        packageLayout->addWidget(check);
    }
    packageLayout->addStretch();
    grid->addWidget(packagesBox_, 2, 0, 1, 4);
    remark_ = new ui::TextInput;
    grid->addWidget(captioned(u"备注"_s, remark_), 2, 4, 1, 2);

    touristBox_ = new QFrame;
    touristBox_->setObjectName(u"batchTouristDetails"_s);
    auto* touristLayout = new QVBoxLayout(touristBox_);
    touristLayout->setContentsMargins(8, 4, 8, 4);
    auto* touristHead = new QHBoxLayout;
    touristHead->addWidget(new QLabel(u"游客明细"_s));
    touristHead->addStretch();
    auto* addTourist = new QPushButton(u"新增游客"_s);
    addTourist->setAccessibleName(u"新增游客"_s);
    touristHead->addWidget(addTourist);
    touristLayout->addLayout(touristHead);
    touristRows_ = new QVBoxLayout;
    touristLayout->addLayout(touristRows_);
    // Tourist details start hidden and are shown only through `touristsToggle_`.
    touristBox_->setVisible(false);
    outer->addWidget(touristBox_);

    connect(remove_, &QPushButton::clicked, this, &OrderBatchRowEditor::removeRequested);
    connect(mode_, &ui::SelectInput::valueChanged, this, &OrderBatchRowEditor::onModeChanged);
    connect(picker_, &customers::CustomerRemoteSelect::customerChosen, this,
            &OrderBatchRowEditor::onCustomerPicked);
    // `textEdited` fires only on user typing, never on `setText`, so the line-edit handlers need
    // no `syncing_` check. The spin-box and select handlers do need one, because `setValue` fires
    // `valueChanged`.
    connect(name_, &QLineEdit::textEdited, this, &OrderBatchRowEditor::onNameTyped);
    connect(phone_, &QLineEdit::textEdited, this, [this](const QString& text) {
        row_.contactPhone = text;
        touch();
    });
    connect(identity_, &QLineEdit::textEdited, this, [this](const QString& text) {
        row_.identityNo = text;
        touch();
    });
    connect(deposit_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!syncing_) {
            row_.deposit = roundedCents(value);
            touch();
        }
    });
    connect(depositTicket_, &QLineEdit::textEdited, this, [this](const QString& text) {
        row_.depositTicketNo = text;
        touch();
    });
    connect(groupFeeTicket_, &QLineEdit::textEdited, this, [this](const QString& text) {
        row_.groupFeeTicketNo = text;
        touch();
    });
    connect(coupon_, &ui::SelectInput::valueChanged, this, [this](const QString& code) {
        if (syncing_)
            return;
        row_.couponCode = code;
        // An unknown or empty code gives a discount of 0.
        row_.couponDiscount = discounts_.value(code, 0);
        touch();
    });
    for (QCheckBox* check : std::as_const(packages_)) {
        connect(check, &QCheckBox::toggled, this, [this, check](bool on) {
            if (syncing_)
                return;
            const QString id = check->property("packageId").toString();
            // Removing before appending keeps each package id in the list at most once, whatever
            // the toggle order.
            row_.packageIds.removeAll(id);
            if (on)
                row_.packageIds.append(id);
            touch();
        });
    }
    connect(customAmount_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!syncing_) {
            row_.customAmount = roundedCents(value);
            touch();
        }
    });
    connect(customSettlement_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (!syncing_) {
            row_.customSettlement = roundedCents(value);
            touch();
        }
    });
    connect(remark_, &QLineEdit::textEdited, this, [this](const QString& text) {
        row_.remark = text;
        touch();
    });
    connect(touristCount_, &QSpinBox::valueChanged, this, [this](int count) {
        if (syncing_)
            return;
        // `setTouristCount` resizes the list, and the lines are rebuilt so they match it.
        batch::setTouristCount(row_, count);
        rebuildTourists();
        touch();
    });
    connect(touristsToggle_, &QPushButton::clicked, this, [this] {
        touristBox_->setVisible(!touristBox_->isVisible());
        touristsToggle_->setText(touristBox_->isVisible() ? u"收起"_s : u"编辑游客"_s);
        touristsToggle_->setAccessibleName(touristsToggle_->text());
    });
    connect(addTourist, &QPushButton::clicked, this, [this] {
        // `syncEditors` then raises the count box to the new size under `syncing_`, so the count
        // handler does not resize the list again.
        row_.tourists.append(batch::newTourist());
        syncEditors();
        touch();
    });
}

void OrderBatchRowEditor::setRow(BatchRow row) {
    row_ = std::move(row);
    syncEditors();
}

void OrderBatchRowEditor::setPosition(int number) {
    title_->setText(u"第 %1 行"_s.arg(number));
}

void OrderBatchRowEditor::setCommonState(bool customOrder, const QString& collection) {
    customOrder_ = customOrder;
    collection_ = collection;
    syncEditors();
}

void OrderBatchRowEditor::setCouponOptions(const QList<std::pair<QString, QString>>& options,
                                           const QHash<QString, Fen>& discounts) {
    discounts_ = discounts;
    QList<ui::SelectOption> list{{u"无优惠券"_s, QString()}};
    for (const auto& [code, name] : options)
        list.append({name, code});
    syncing_ = true;
    coupon_->setOptions(list);
    coupon_->setValue(row_.couponCode);
    syncing_ = false;
}

void OrderBatchRowEditor::setTotalText(const QString& text) {
    total_->setText(text);
}

// Only the picker's display changes, not `row_`. With `syncing_` set, `onCustomerPicked` ignores
// any `customerChosen` the picker emits.
void OrderBatchRowEditor::showCustomer(const customers::CustomerRecord& customer) {
    syncing_ = true;
    picker_->remember({customer});
    picker_->setSelectedOptions({{customer.customerName, customer.customerId}});
    syncing_ = false;
}

// Display rules. Deposit is editable only when collection is "deposit". Both ticket numbers are
// locked when it is "unpaid". The coupon is hidden for custom orders and enabled only for an
// existing customer with an id. Packages are hidden for custom orders, and the custom amount and
// settlement are shown only for them. With collection "unpaid", deposit and both ticket fields are
// disabled.
void OrderBatchRowEditor::syncEditors() {
    syncing_ = true;
    const bool isNew = row_.isNew();
    mode_->setValue(row_.customerMode);
    customerBox_->setVisible(!isNew);
    nameBox_->setVisible(isNew);
    // Comparing first avoids `setText` when the text already matches, which would move the cursor
    // to the end while the user is typing.
    if (name_->text() != row_.customerName)
        name_->setText(row_.customerName);
    // In existing mode with no chosen id, a leftover picker selection is cleared so it does not
    // show a customer the row no longer has.
    if (!isNew && row_.customerId.isEmpty() && !picker_->value().isEmpty())
        picker_->clearSelection();
    if (phone_->text() != row_.contactPhone)
        phone_->setText(row_.contactPhone);
    if (identity_->text() != row_.identityNo)
        identity_->setText(row_.identityNo);
    deposit_->setValue(yuanNumber(row_.deposit));
    deposit_->setEnabled(collection_ == u"deposit");
    depositTicket_->setText(row_.depositTicketNo);
    groupFeeTicket_->setText(row_.groupFeeTicketNo);
    depositTicket_->setEnabled(collection_ != u"unpaid");
    groupFeeTicket_->setEnabled(collection_ != u"unpaid");
    coupon_->setValue(row_.couponCode);
    couponBox_->setVisible(!customOrder_);
    coupon_->setEnabled(!isNew && !row_.customerId.isEmpty());
    packagesBox_->setVisible(!customOrder_);
    for (QCheckBox* check : std::as_const(packages_))
        check->setChecked(row_.packageIds.contains(check->property("packageId").toString()));
    customAmountBox_->setVisible(customOrder_);
    customSettlementBox_->setVisible(customOrder_);
    customAmount_->setValue(yuanNumber(row_.customAmount));
    customSettlement_->setValue(yuanNumber(row_.customSettlement));
    remark_->setText(row_.remark);
    touristCount_->setValue(int(row_.tourists.size()));
    status_->setText(row_.statusText);
    status_->setProperty("tone", toneOf(row_.state));
    // Unpolishing and polishing again makes the style sheet pick up the changed `tone` property.
    status_->style()->unpolish(status_);
    status_->style()->polish(status_);
    syncing_ = false;
    // Called after `syncing_` is cleared; the tourist inputs it creates listen only to
    // `textEdited` and to select changes tied to a key.
    rebuildTourists();
}

void OrderBatchRowEditor::rebuildTourists() {
    // Widgets go through `deleteLater` because the sender of the running signal, such as a
    // tourist's remove button, may be one of them.
    while (QLayoutItem* item = touristRows_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (int i = 0; i < row_.tourists.size(); ++i) {
        const BatchTourist& tourist = row_.tourists.at(i);
        // The key is copied, so each handler finds its tourist after others are removed and
        // indices have shifted. `edit` captures by reference, which is safe only because it runs
        // right away inside this iteration.
        const QString key = tourist.key;
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        const auto edit = [&](const QString& caption, const QString& value,
                              QString BatchTourist::*field) {
            auto* input = new ui::TextInput;
            input->setText(value);
            input->setPlaceholderText(caption);
            ui::nameControl(input, caption);
            connect(input, &QLineEdit::textEdited, this, [this, key, field](const QString& text) {
                for (BatchTourist& t : row_.tourists) {
                    if (t.key == key)
                        t.*field = text;
                }
                touch();
            });
            layout->addWidget(input, 1);
        };
        edit(u"游客姓名"_s, tourist.name, &BatchTourist::name);
        edit(u"手机号"_s, tourist.phone, &BatchTourist::phone);
        edit(u"身份证号"_s, tourist.idCard, &BatchTourist::idCard);
        auto* type = new ui::SelectInput;
        type->setOptions(
            {{u"成人"_s, u"adult"_s}, {u"儿童"_s, u"child"_s}, {u"婴儿"_s, u"baby"_s}});
        type->setValue(tourist.type);
        ui::nameControl(type, u"游客类型"_s);
        connect(type, &ui::SelectInput::valueChanged, this, [this, key](const QString& value) {
            for (BatchTourist& t : row_.tourists) {
                if (t.key == key)
                    t.type = value;
            }
            touch();
        });
        layout->addWidget(type);
        auto* remove = new QPushButton(u"删除"_s);
        remove->setAccessibleName(u"删除游客"_s);
        connect(remove, &QPushButton::clicked, this, [this, key] {
            // At least one tourist always stays; removing the last one only shows a warning.
            if (row_.tourists.size() <= 1) {
                ui::toastWarning(this, u"至少保留一位游客"_s);
                return;
            }
            row_.tourists.removeIf([&key](const BatchTourist& t) { return t.key == key; });
            syncEditors();
            touch();
        });
        layout->addWidget(remove);
        touristRows_->addWidget(line);
    }
}

void OrderBatchRowEditor::onModeChanged() {
    // Ignored during syncing, when the value is unchanged, or when it is empty. Switching to "new"
    // drops the customer id and coupon, because coupons belong to a chosen customer. The status is
    // "待填写" while the name is blank and "新客户待创建" otherwise. Switching back leaves the id empty, so
    // `syncEditors` clears the picker.
    if (syncing_ || mode_->value() == row_.customerMode || mode_->value().isEmpty())
        return;
    row_.customerMode = mode_->value();
    row_.needsConfirmation = false;
    if (row_.isNew()) {
        row_.customerId.clear();
        row_.couponCode.clear();
        row_.couponDiscount = 0;
        row_.statusText = row_.customerName.trimmed().isEmpty() ? u"待填写"_s : u"新客户待创建"_s;
        row_.state = RowState::Pending;
    } else {
        row_.statusText = u"待填写"_s;
        row_.state = RowState::Pending;
    }
    syncEditors();
    touch();
}

void OrderBatchRowEditor::onCustomerPicked(const QString& id,
                                           const std::optional<customers::CustomerRecord>& c) {
    if (syncing_)
        return;
    row_.customerId = id;
    // A new customer drops the previous coupon, since coupon choices come from that customer.
    row_.couponCode.clear();
    row_.couponDiscount = 0;
    row_.needsConfirmation = false;
    if (c) {
        row_.customerName = c->customerName;
        row_.contactPhone = c->phone;
        // The identity number is the ID card, or the passport when the card is empty.
        row_.identityNo = !c->idCard.isEmpty() ? c->idCard : c->passport;
        row_.statusText = u"已选择客户"_s;
        row_.state = RowState::Ready;
        // `first()` needs at least one tourist, which the remove handler keeps. The first tourist
        // is filled only when its name is empty, so names already typed are not overwritten.
        BatchTourist& first = row_.tourists.first();
        if (first.name.isEmpty()) {
            first.name = c->customerName;
            first.phone = c->phone;
            first.idCard = c->idCard;
        }
    } else {
        row_.statusText = u"待填写"_s;
        row_.state = RowState::Pending;
    }
    syncEditors();
    touch();
    // `customerChosen` fires only for a real id, and only after `changed`, once the row already
    // holds the new customer.
    if (!id.isEmpty())
        Q_EMIT customerChosen(id);
}

void OrderBatchRowEditor::onNameTyped() {
    row_.customerName = name_->text();
    // Only the status label is updated, with no full sync, so the name field keeps focus and
    // cursor. A row in `Success` keeps its status.
    if (row_.isNew() && row_.state != RowState::Success) {
        row_.statusText = row_.customerName.trimmed().isEmpty() ? u"待填写"_s : u"新客户待创建"_s;
        status_->setText(row_.statusText);
    }
    touch();
}

void OrderBatchRowEditor::touch() {
    // Programmatic updates under `syncing_` emit nothing, so the owner hears only about user
    // edits.
    if (!syncing_)
        Q_EMIT changed();
}

}  // namespace xianyue::orders::views
