/*
 * Builds a two-column edit grid pre-filled from one customer record and reads it back as an
 * updated copy of that record. The constructor keeps the original record and the tag and level
 * option lists, so that value() can fill in names the inputs don't carry. Every field is laid out
 * by one placement helper. Owner and store are shown but cannot be edited.
 */
#include "client/customers/detail/customer_edit_form.h"

#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace xianyue::customers {

using namespace Qt::StringLiterals;

// Trims and lowercases the input, then accepts the English word, the Chinese character or the
// single letter for each gender. Anything else, including an empty string, becomes "other"; for
// example " M " gives "male" and "unknown" gives "other".
QString editableGender(const QString& gender) {
    const QString value = gender.trimmed().toLower();
    if (value == u"male" || value == u"男" || value == u"m")
        return u"male"_s;
    if (value == u"female" || value == u"女" || value == u"f")
        return u"female"_s;
    return u"other"_s;
}

CustomerEditForm::CustomerEditForm(const CustomerRecord& customer,
                                   const QList<ReferenceOption>& tagOptions,
                                   const QList<ReferenceOption>& categoryOptions, QWidget* parent)
    : QWidget(parent),
      original_(customer),
      tagOptions_(tagOptions),
      categoryOptions_(categoryOptions) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(6);
    int slot = 0;
    // `slot` counts cells in reading order, two per grid pair of rows, with the caption in the
    // upper row and the input below it. A wide field that would start in the right-hand column
    // first skips to the next left cell so it can span both columns. Example: at slot 3 a wide
    // field moves to slot 4, lands at row 4, column 0, spanning 2, and leaves slot at 6.
    const auto place = [&](const QString& label, QWidget* input, bool wide = false) {
        if (wide && slot % 2 == 1)
            ++slot;
        const int row = (slot / 2) * 2;
        const int column = slot % 2;
        auto* caption = new QLabel(label, this);
        caption->setTextFormat(Qt::PlainText);
        // The buddy lets the caption's mnemonic focus the input, and the accessible name repeats
        // the caption for assistive tools.
        caption->setBuddy(input);
        input->setAccessibleName(label);
        grid->addWidget(caption, row, column, 1, wide ? 2 : 1);
        grid->addWidget(input, row + 1, column, 1, wide ? 2 : 1);
        slot += wide ? 2 : 1;
    };
    name_ = new QLineEdit(customer.customerName, this);
    place(u"客户姓名"_s, name_);
    phone_ = new QLineEdit(customer.phone, this);
    place(u"联系电话"_s, phone_);
    gender_ = new ui::SelectInput(this);
    gender_->setOptions({{u"男"_s, u"male"_s}, {u"女"_s, u"female"_s}, {u"其他"_s, u"other"_s}});
    gender_->setValue(editableGender(customer.gender));
    place(u"性别"_s, gender_);
    birthday_ = new ui::DateInput(this);
    // Keeps only the first ten characters, the date part when the stored birthday is a longer
    // date-time string.
    birthday_->setValue(customer.birthday.left(10));
    place(u"出生日期"_s, birthday_);
    idCard_ = new QLineEdit(customer.idCard, this);
    // Limits the identity number to 18 characters.
    idCard_->setMaxLength(18);
    place(u"身份证号"_s, idCard_);
    passport_ = new QLineEdit(customer.passport, this);
    place(u"护照号"_s, passport_);
    type_ = new ui::SelectInput(this);
    type_->setOptions({{u"个人客户"_s, u"individual"_s}, {u"企业客户"_s, u"enterprise"_s}});
    type_->setValue(customer.customerType);
    place(u"客户类型"_s, type_);
    category_ = new ui::SelectInput(this);
    QList<ui::SelectOption> levels;
    for (const ReferenceOption& option : categoryOptions)
        levels.append({option.label, option.value});
    // When the customer's current level id is not among the service's levels, it is added with its
    // stored name so the select can still show the current value.
    if (!customer.categoryId.isEmpty() &&
        optionLabel(categoryOptions, customer.categoryId).isEmpty())
        levels.append({customer.categoryName, customer.categoryId});
    category_->setOptions(levels);
    category_->setPlaceholder(u"请选择客户级别"_s);
    category_->setValue(customer.categoryId);
    place(u"客户级别"_s, category_);
    tags_ = new ui::MultiSelectInput(this);
    QList<ui::SelectOption> tagChoices;
    for (const ReferenceOption& option : tagOptions)
        tagChoices.append({option.label, option.value});
    tags_->setOptions(tagChoices);
    tags_->setPlaceholder(u"请选择客户标签"_s);
    tags_->setValues(customer.tagIds);
    place(u"客户标签"_s, tags_, true);
    source_ = new ui::SelectInput(this);
    QList<ui::SelectOption> sources;
    for (const CodeLabel& source : selectableCustomerSources())
        sources.append({source.label, source.code});
    // The import source is appended after the selectable sources so that imported customers keep
    // showing their source.
    sources.append({customerSourceLabel(u"excel_import"_s), u"excel_import"_s});
    source_->setOptions(sources);
    // Creating entries lets a source code outside the list be kept. The code is preferred, with
    // the source text as the fallback when no code is stored.
    source_->setAllowCreate(true);
    source_->setValue(customer.sourceCode.isEmpty() ? customer.source : customer.sourceCode);
    place(u"客户来源"_s, source_);
    owner_ = new QLineEdit(customer.ownerName, this);
    owner_->setReadOnly(true);
    owner_->setToolTip(u"负责人通过「分配负责人」变更"_s);
    place(u"负责人"_s, owner_);
    store_ = new QLineEdit(customer.storeName, this);
    store_->setReadOnly(true);
    place(u"所属门店"_s, store_);
    email_ = new QLineEdit(customer.contactEmail, this);
    place(u"联系邮箱"_s, email_);
    address_ = new QLineEdit(customer.address, this);
    place(u"地址"_s, address_, true);
    remark_ = new ui::TextArea(this);
    remark_->setRows(3);
    remark_->setPlainText(customer.remark);
    place(u"备注"_s, remark_, true);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

// Starts from a copy of the original record, so fields the form does not show (owner, store and
// any others) pass through unchanged.
CustomerRecord CustomerEditForm::value() const {
    CustomerRecord record = original_;
    record.customerName = name_->text().trimmed();
    record.phone = phone_->text().trimmed();
    record.gender = gender_->value();
    record.birthday = birthday_->value();
    record.idCard = idCard_->text().trimmed();
    record.passport = passport_->text().trimmed();
    // An empty type selection keeps the original type instead of clearing it.
    record.customerType = type_->value().isEmpty() ? original_.customerType : type_->value();
    record.categoryId = category_->value();
    // The level name is replaced only when the chosen id is found in the options. Otherwise the
    // previous name stays, which covers a current level that was appended in the constructor.
    const QString level = optionLabel(categoryOptions_, record.categoryId);
    if (!level.isEmpty())
        record.categoryName = level;
    record.tagIds = tags_->values();
    QStringList names;
    // Each tag name comes from the option label, else the name at the same index in the original
    // id and name lists (the bounds check covers name lists shorter than id lists), else the id
    // itself.
    for (const QString& id : std::as_const(record.tagIds)) {
        QString name = optionLabel(tagOptions_, id);
        if (name.isEmpty()) {
            const qsizetype old = original_.tagIds.indexOf(id);
            name = old >= 0 && old < original_.tagNames.size() ? original_.tagNames.at(old) : id;
        }
        names.append(name);
    }
    record.tagNames = names;
    record.sourceCode = source_->value();
    // The source label is recomputed from the code, so a newly created code gets whatever label
    // customerSourceLabel gives it.
    record.source = customerSourceLabel(record.sourceCode);
    record.contactEmail = email_->text().trimmed();
    record.address = address_->text().trimmed();
    // The remark is not trimmed, unlike the single-line fields.
    record.remark = remark_->toPlainText();
    return record;
}

}  // namespace xianyue::customers
