/*
 * Keeps the order form's list of tourists and one widget row per tourist, and emits changed()
 * after most edits. Setters that add, remove, retype or re-option tourists rewrite tourists_ and
 * call rebuild(), which drops every row and builds fresh ones from the list. Name, phone, identity
 * card, selection, relation and manual-price edits write into tourists_ in place and leave the
 * rows standing. Rows reach their tourist through its key rather than its position, so a handler
 * still finds the right entry after rows move. Repricing uses the price options and custom-order
 * flag last given to setPriceOptions().
 */
#include "client/orders/views/order_tourists_section.h"

#include "client/orders/order_amounts.h"
#include "client/orders/order_vocabularies.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::orders::views {
namespace {

// Builds one select option per vocabulary entry, in the vocabulary's order. The label is the shown
// text and the code is the stored value.
QList<ui::SelectOption> vocabularyOptions(const QList<CodeLabel>& entries) {
    QList<ui::SelectOption> options;
    for (const CodeLabel& entry : entries)
        options.append({entry.label, entry.code});
    return options;
}

// Builds one editable text cell with the label as both placeholder and accessible name, filled
// with the tourist's current value.
QLineEdit* textCell(const QString& label, const QString& value) {
    auto* edit = new ui::TextInput;
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    edit->setText(value);
    return edit;
}

}  // namespace

// The header holds the identity-card label (hidden until a card is set), a stretch and the add
// button. Below it sit the empty hint and the layout that rebuild() fills with rows.
OrderTouristsSection::OrderTouristsSection(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    customerCard_ = new QLabel;
    customerCard_->setVisible(false);
    head->addWidget(customerCard_);
    head->addStretch();
    auto* add = new QPushButton(u"新增游客"_s);
    add->setAccessibleName(add->text());
    connect(add, &QPushButton::clicked, this, &OrderTouristsSection::addTourist);
    head->addWidget(add);
    layout->addLayout(head);
    empty_ = new QLabel(u"请先选择客户"_s);
    empty_->setObjectName(u"emptyHint"_s);
    layout->addWidget(empty_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    layout->addLayout(rows_);
}

void OrderTouristsSection::setTourists(const QList<FormTourist>& tourists) {
    tourists_ = tourists;
    for (FormTourist& tourist : tourists_) {
        // Tourists coming from outside may lack a key, and every row handler looks its tourist up
        // by key. So each one without a key gets a fresh UUID before the rows are built.
        if (tourist.key.isEmpty())
            tourist.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        repriceTourist(tourist, options_, customOrder_);
    }
    rebuild();
    Q_EMIT changed();
}

void OrderTouristsSection::setPriceOptions(const QList<FormPriceOption>& options,
                                           bool customOrder) {
    // Each existing tourist is repriced against the new options and flag. The rows are then
    // rebuilt, so every price-option select lists the new choices.
    options_ = options;
    customOrder_ = customOrder;
    for (FormTourist& tourist : tourists_)
        repriceTourist(tourist, options_, customOrder_);
    rebuild();
    Q_EMIT changed();
}

void OrderTouristsSection::setEmptyText(const QString& text) {
    empty_->setText(text);
}

void OrderTouristsSection::setCustomerIdCard(const QString& idCard) {
    customerCard_->setText(u"客户身份证号：%1"_s.arg(idCard));
    // An empty identity card hides the label instead of showing the prefix alone.
    customerCard_->setVisible(!idCard.isEmpty());
}

void OrderTouristsSection::addTourist() {
    FormTourist tourist;
    tourist.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    tourist.relation = u"other"_s;
    // The new tourist's option and price come from the default option for its type, under the
    // current options and custom-order flag.
    applyPriceOption(tourist, options_, defaultPriceOption(options_, tourist.type, customOrder_));
    tourists_.append(tourist);
    rebuild();
    Q_EMIT changed();
}

bool OrderTouristsSection::removeTourist(int index) {
    // An out-of-range index fails silently, including -1 from a row whose tourist is gone. Only
    // refusing the last remaining tourist shows a warning.
    if (index < 0 || index >= tourists_.size())
        return false;
    if (tourists_.size() <= 1) {
        ui::toastWarning(this, u"至少保留一位游客"_s);
        return false;
    }
    tourists_.removeAt(index);
    rebuild();
    Q_EMIT changed();
    return true;
}

void OrderTouristsSection::setSelected(int index, bool selected) {
    // Selection does not rebuild, so the checkbox is updated in place. setChecked below emits
    // toggled, which calls back here with the same value and stops at this equality check.
    if (index < 0 || index >= tourists_.size() || tourists_[index].selected == selected)
        return;
    tourists_[index].selected = selected;
    if (auto* box = rowWidgets_.value(index)->findChild<QCheckBox*>())
        box->setChecked(selected);
    Q_EMIT changed();
}

void OrderTouristsSection::setTouristType(int index, const QString& type) {
    if (index < 0 || index >= tourists_.size())
        return;
    FormTourist& tourist = tourists_[index];
    tourist.type = type;
    // A tourist on the manual price option keeps its typed price when its type changes. Any other
    // tourist moves to the default option for the new type, along with that option's price.
    if (tourist.optionId != kManualPriceOption)
        applyPriceOption(tourist, options_, defaultPriceOption(options_, type, customOrder_));
    rebuild();
    Q_EMIT changed();
}

void OrderTouristsSection::setTouristOption(int index, const QString& option) {
    if (index < 0 || index >= tourists_.size())
        return;
    applyPriceOption(tourists_[index], options_, option);
    rebuild();
    Q_EMIT changed();
}

void OrderTouristsSection::setTouristPrice(int index, core::Fen price) {
    if (index < 0 || index >= tourists_.size())
        return;
    // Negative prices are stored as 0. There is no rebuild here, so the price field being typed
    // into stays in place.
    tourists_[index].price = qMax<core::Fen>(0, price);
    Q_EMIT changed();
}

void OrderTouristsSection::applyNewCustomer(const QString& name, const QString& phone,
                                            const QString& idCard) {
    // A blank or whitespace-only name leaves every tourist untouched.
    if (name.trimmed().isEmpty())
        return;
    int index = -1;
    // The target is the first tourist whose relation is self, else the first tourist, else a new
    // tourist appended below.
    for (int i = 0; i < tourists_.size() && index < 0; ++i) {
        if (tourists_[i].relation == u"self")
            index = i;
    }
    if (index < 0 && !tourists_.isEmpty())
        index = 0;
    if (index < 0) {
        FormTourist tourist;
        tourist.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        tourist.remark = u"新客户主游客"_s;
        tourists_.append(tourist);
        index = int(tourists_.size()) - 1;
    }
    FormTourist& tourist = tourists_[index];
    tourist.name = name.trimmed();
    tourist.phone = phone.trimmed();
    tourist.idCard = idCard;
    tourist.relation = u"self"_s;
    repriceTourist(tourist, options_, customOrder_);
    // Example: with [A selected, B self and unselected], B takes the customer's data, A is
    // deselected and B alone is selected. Had B already been selected, A's selection would stay.
    if (!tourist.selected) {
        for (FormTourist& other : tourists_)
            other.selected = false;
        tourist.selected = true;
    }
    rebuild();
    Q_EMIT changed();
}

QWidget* OrderTouristsSection::row(int index) const {
    return rowWidgets_.value(index);
}

void OrderTouristsSection::rebuild() {
    // deleteLater defers destruction to the event loop, so a row whose handler is still on the
    // stack is not destroyed under it. rowWidgets_ is cleared at once, so row() and setSelected()
    // only see the new rows.
    for (QWidget* widget : std::as_const(rowWidgets_))
        widget->deleteLater();
    rowWidgets_.clear();
    for (int i = 0; i < tourists_.size(); ++i) {
        QWidget* widget = buildRow(i);
        rows_->addWidget(widget);
        rowWidgets_.append(widget);
    }
    // The hint shows only when there are no tourists at all.
    empty_->setVisible(tourists_.isEmpty());
}

QWidget* OrderTouristsSection::buildRow(int index) {
    const FormTourist& tourist = tourists_.at(index);
    auto* card = new QWidget;
    card->setObjectName(u"touristRow"_s);
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(0, 0, 0, 0);
    const QString key = tourist.key;
    // Handlers capture the key and look up the tourist's current position on each call. The lookup
    // gives -1 once the tourist is removed, and each setter's range check turns that into a no-op.
    const auto indexOfKey = [this, key] {
        for (int i = 0; i < tourists_.size(); ++i) {
            if (tourists_[i].key == key)
                return i;
        }
        return -1;
    };

    auto* selected = new QCheckBox;
    selected->setAccessibleName(u"选择游客 %1"_s.arg(index + 1));
    selected->setChecked(tourist.selected);
    connect(selected, &QCheckBox::toggled, this,
            [this, indexOfKey](bool on) { setSelected(indexOfKey(), on); });
    grid->addWidget(selected, 0, 0);

    const auto textField = [&](const QString& label, QString FormTourist::*member, int column) {
        QLineEdit* edit = textCell(label, tourist.*member);
        // textEdited fires on user typing but not on setText, so filling the cell does not write
        // back. The edit goes straight into tourists_ without a rebuild, so the field stays put.
        connect(edit, &QLineEdit::textEdited, this,
                [this, indexOfKey, member](const QString& text) {
                    const int i = indexOfKey();
                    if (i >= 0) {
                        tourists_[i].*member = text;
                        Q_EMIT changed();
                    }
                });
        grid->addWidget(edit, 0, column);
    };
    textField(u"游客姓名"_s, &FormTourist::name, 1);
    textField(u"手机号"_s, &FormTourist::phone, 2);
    textField(u"身份证号"_s, &FormTourist::idCard, 3);

    auto* relation = new ui::SelectInput;
    relation->setAccessibleName(u"关系"_s);
    relation->setOptions(vocabularyOptions(touristRelations()));
    relation->setValue(tourist.relation);
    // A relation choice only writes tourists_; it neither rebuilds nor emits changed().
    connect(relation, &ui::SelectInput::valueChanged, this, [this, indexOfKey](const QString& v) {
        const int i = indexOfKey();
        if (i >= 0)
            tourists_[i].relation = v;
    });
    grid->addWidget(relation, 0, 4);

    auto* type = new ui::SelectInput;
    type->setAccessibleName(u"游客类型"_s);
    type->setOptions(vocabularyOptions(touristTypes()));
    type->setValue(tourist.type);
    connect(type, &ui::SelectInput::valueChanged, this, [this, indexOfKey](const QString& v) {
        // A type change rebuilds every row, which deletes this select. Queuing the call lets the
        // setter run after the select's signal has returned.
        QMetaObject::invokeMethod(
            this, [this, indexOfKey, v] { setTouristType(indexOfKey(), v); }, Qt::QueuedConnection);
    });
    grid->addWidget(type, 0, 5);

    auto* option = new ui::SelectInput;
    option->setAccessibleName(u"价格档位"_s);
    QList<ui::SelectOption> optionList;
    for (const FormPriceOption& entry : std::as_const(options_))
        optionList.append({entry.label, entry.value});
    option->setOptions(optionList);
    // With no options the select is disabled, and its placeholder asks for a tour route first.
    option->setPlaceholder(options_.isEmpty() ? u"请先选择旅游线路"_s : u"选择价格档位"_s);
    option->setEnabled(!options_.isEmpty());
    option->setValue(tourist.optionId);
    connect(option, &ui::SelectInput::valueChanged, this, [this, indexOfKey](const QString& v) {
        QMetaObject::invokeMethod(
            this, [this, indexOfKey, v] { setTouristOption(indexOfKey(), v); },
            Qt::QueuedConnection);
    });
    grid->addWidget(option, 0, 6);

    auto* price = new ui::NumberInput;
    price->setAccessibleName(u"输入游客价格"_s);
    price->setDecimals(2);
    price->setMinimum(0);
    price->setMaximum(99'999'999);
    price->setSingleStep(100);
    price->setValue(yuanNumber(tourist.price));
    // The price is editable only on the manual option; otherwise it shows the price set by the
    // chosen option.
    price->setEnabled(tourist.optionId == kManualPriceOption);
    // The spin box works in yuan with two decimals. yuanNumber and roundedCents convert between it
    // and the stored core::Fen.
    connect(price, &QDoubleSpinBox::valueChanged, this, [this, indexOfKey](double value) {
        setTouristPrice(indexOfKey(), roundedCents(value));
    });
    grid->addWidget(price, 0, 7);

    auto* remove = new QPushButton(u"删除"_s);
    remove->setAccessibleName(u"删除游客 %1"_s.arg(index + 1));
    connect(remove, &QPushButton::clicked, this, [this, indexOfKey] {
        // Removal is queued for the same reason as type changes. A refused removal leaves the rows
        // standing.
        QMetaObject::invokeMethod(
            this, [this, indexOfKey] { removeTourist(indexOfKey()); }, Qt::QueuedConnection);
    });
    grid->addWidget(remove, 0, 8);

    // A known relation code shows its label and an unknown code shows as is. An empty relation
    // shows "其他", and an empty phone shows "-".
    const QString relationText =
        touristRelationLabel(tourist.relation)
            .value_or(tourist.relation.isEmpty() ? u"其他"_s : tourist.relation);
    auto* line =
        new QLabel((tourist.phone.isEmpty() ? u"-"_s : tourist.phone) + u" | "_s + relationText);
    line->setObjectName(u"touristLine"_s);
    grid->addWidget(line, 1, 1, 1, 8);
    return card;
}

}  // namespace xianyue::orders::views
