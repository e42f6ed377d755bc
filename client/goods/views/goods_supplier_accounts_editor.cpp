/*
 * Keeps a copy of a supplier's bank accounts and redraws one card per account whenever the list
 * changes shape. Adding, removing and the default mark go through the helpers from the supplier
 * rules and then a full rebuild. Field edits write straight into m_accounts by index, without a
 * rebuild. Each add, removal, default change and field edit emits accountsChanged. When accounts
 * are disabled, the add, remove and default paths return early and every card control is greyed.
 */
#include "client/goods/views/goods_supplier_accounts_editor.h"

#include "client/goods/views/goods_widgets.h"
#include "client/ui/select_inputs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::goods {

GoodsSupplierBankAccountsEditor::GoodsSupplierBankAccountsEditor(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"goodsSupplierBankAccounts"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* heading = new QHBoxLayout();
    heading->addWidget(sectionTitle(u"收款账户"_s, this));
    heading->addStretch();
    m_add = new QPushButton(u"新增账户"_s, this);
    m_add->setAccessibleName(u"新增账户"_s);
    heading->addWidget(m_add);
    layout->addLayout(heading);
    layout->addWidget(noteLabel(u"用于财务付款。账号加密保存，编辑时仅展示脱敏尾号。"_s, this));
    m_disabledNote = noteLabel(u"当前环境尚未启用账户安全配置，可先维护供应商基础资料。"_s, this);
    m_disabledNote->hide();
    layout->addWidget(m_disabledNote);
    m_empty = noteLabel(u"暂未登记收款账户；银行卡付款前请先补充"_s, this);
    layout->addWidget(m_empty);
    m_cardsLayout = new QVBoxLayout();
    m_cardsLayout->setSpacing(10);
    layout->addLayout(m_cardsLayout);
    connect(m_add, &QPushButton::clicked, this, &GoodsSupplierBankAccountsEditor::addNewAccount);
}

void GoodsSupplierBankAccountsEditor::setAccounts(const QList<BankAccount>& accounts) {
    m_accounts = accounts;
    rebuild();
}

// Rebuilds so the existing cards pick up the new state, because each field's enabled flag is set
// only when its card is built.
void GoodsSupplierBankAccountsEditor::setAccountsEnabled(bool enabled) {
    m_enabled = enabled;
    m_disabledNote->setVisible(!enabled);
    rebuild();
}

// Ignored while accounts are disabled, even when called directly rather than from the button.
void GoodsSupplierBankAccountsEditor::addNewAccount() {
    if (!m_enabled)
        return;
    addAccount(m_accounts);
    rebuild();
    Q_EMIT accountsChanged();
}

void GoodsSupplierBankAccountsEditor::removeAt(int index) {
    if (!m_enabled)
        return;
    removeAccount(m_accounts, index);
    rebuild();
    Q_EMIT accountsChanged();
}

void GoodsSupplierBankAccountsEditor::setDefaultAt(int index) {
    if (!m_enabled)
        return;
    makeDefault(m_accounts, index);
    rebuild();
    Q_EMIT accountsChanged();
}

// Old cards are released with deleteLater rather than deleted at once. Rebuild can run from inside
// a card's own signal, the default check box or the remove button, and that sender must outlive
// its handler.
void GoodsSupplierBankAccountsEditor::rebuild() {
    for (QWidget* card : std::as_const(m_cards))
        card->deleteLater();
    m_cards.clear();
    for (int i = 0; i < m_accounts.size(); ++i) {
        QWidget* card = buildCard(i);
        m_cardsLayout->addWidget(card);
        m_cards.append(card);
    }
    m_empty->setVisible(m_accounts.isEmpty());
    m_add->setEnabled(m_enabled);
}

// Each handler captures the index, not a reference to the account, and checks it against the
// current size. A card whose account was removed may still deliver a signal before it is deleted.
QWidget* GoodsSupplierBankAccountsEditor::buildCard(int index) {
    auto* card = new QFrame(this);
    card->setObjectName(u"accountCard"_s);
    card->setFrameShape(QFrame::StyledPanel);
    card->setStyleSheet(u"QFrame#accountCard { border: 1px solid #e5e7eb; border-radius: 8px; }"_s);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    const BankAccount& account = m_accounts.at(index);
    auto* top = new QHBoxLayout();
    top->addWidget(sectionTitle(u"账户 %1"_s.arg(index + 1), card));
    top->addStretch();
    auto* isDefault = new QCheckBox(u"默认收款账户"_s, card);
    isDefault->setAccessibleName(u"账户 %1 默认收款账户"_s.arg(index + 1));
    isDefault->setChecked(account.isDefault);
    top->addWidget(isDefault);
    auto* remove = new QPushButton(u"删除"_s, card);
    remove->setAccessibleName(u"删除账户 %1"_s.arg(index + 1));
    top->addWidget(remove);
    layout->addLayout(top);

    auto* form = new QFormLayout();
    // Adds a labelled line edit and routes its user edits through setter into m_accounts[index].
    // It returns the edit so a caller can attach more handlers.
    const auto text = [&](const QString& label, const QString& value, const QString& placeholder,
                          bool required, auto setter) {
        auto* edit = new QLineEdit(value, card);
        edit->setPlaceholderText(placeholder);
        addField(form, label, edit, required);
        edit->setAccessibleName(u"账户 %1 %2"_s.arg(index + 1).arg(label));
        edit->setEnabled(m_enabled);
        connect(edit, &QLineEdit::textEdited, this, [this, index, setter](const QString& typed) {
            if (index < m_accounts.size()) {
                setter(m_accounts[index], typed);
                Q_EMIT accountsChanged();
            }
        });
        return edit;
    };
    text(u"账户别名"_s, account.alias, u"例如：基本户"_s, true,
         [](BankAccount& a, const QString& v) { a.alias = v; });
    auto* type = new ui::SelectInput(card);
    type->setOptions({{u"对公账户"_s, u"corporate"_s}, {u"个人账户"_s, u"personal"_s}});
    type->setValue(account.type);
    type->setEnabled(m_enabled);
    addField(form, u"账户类型"_s, type);
    type->setAccessibleName(u"账户 %1 账户类型"_s.arg(index + 1));
    connect(type, &ui::SelectInput::valueChanged, this, [this, index](const QString& value) {
        if (index < m_accounts.size()) {
            m_accounts[index].type = value;
            Q_EMIT accountsChanged();
        }
    });
    text(u"开户名称"_s, account.holder, u"企业或个人名称"_s, true,
         [](BankAccount& a, const QString& v) { a.holder = v; });
    text(u"开户行"_s, account.bank, u"例如：中国工商银行"_s, true,
         [](BankAccount& a, const QString& v) { a.bank = v; });
    text(u"开户支行"_s, account.branch, u"选填"_s, false,
         [](BankAccount& a, const QString& v) { a.branch = v; });
    // A new account, as isNew decides, takes the full number. A saved one shows only its masked
    // tail, or a fixed text when no tail came back, and is read-only.
    if (account.isNew()) {
        QLineEdit* number = text(u"银行账号"_s, account.newNumber, u"8–32 位数字"_s, true,
                                 [](BankAccount& a, const QString& v) { a.newNumber = v; });
        // Letters never reach the number: only digits, blanks and dashes are kept.
        connect(number, &QLineEdit::textEdited, number, [number](const QString& typed) {
            const QString kept = accountNumberInput(typed);
            if (kept != typed)
                number->setText(kept);
        });
        // Both this handler and the setter write newNumber. The filter's setText fires
        // textChanged, so the value left in m_accounts is the filtered text whichever way the two
        // signals are ordered. For example, typing "12a3" first stores "12a3"; the filter then
        // sets "123", and this handler stores "123". This handler emits no accountsChanged of its
        // own.
        connect(number, &QLineEdit::textChanged, this, [this, index](const QString& value) {
            if (index < m_accounts.size())
                m_accounts[index].newNumber = value;
        });
    } else {
        auto* number = new QLineEdit(
            account.maskedNumber.isEmpty() ? u"已加密保存"_s : account.maskedNumber, card);
        number->setReadOnly(true);
        addField(form, u"银行账号"_s, number, true);
        number->setAccessibleName(u"账户 %1 银行账号"_s.arg(index + 1));
    }
    text(u"备注"_s, account.remark, u"选填"_s, false,
         [](BankAccount& a, const QString& v) { a.remark = v; });
    layout->addLayout(form);

    isDefault->setEnabled(m_enabled);
    remove->setEnabled(m_enabled);
    // Checking hands the choice to setDefaultAt, and so to makeDefault and a rebuild. Unchecking
    // only clears this account's flag, with no rebuild.
    connect(isDefault, &QCheckBox::toggled, this, [this, index](bool checked) {
        if (checked)
            setDefaultAt(index);
        else if (index < m_accounts.size()) {
            m_accounts[index].isDefault = false;
            Q_EMIT accountsChanged();
        }
    });
    connect(remove, &QPushButton::clicked, this, [this, index] { removeAt(index); });
    return card;
}

}  // namespace xianyue::goods
