/*
 * Builds the supplier edit form: a scrolling body with a card of the supplier's own fields laid
 * out in a two-column grid, a card of bank-account lines, and a fixed footer with cancel and save.
 * Each account line lives in m_rows as an AccountRow holding its widgets and the BankAccount it
 * started from; addRow, removeAccount and renumberRows keep that list, the layout and the
 * accessible names in step, and updateEmpty shows or hides the placeholder text. current()
 * rebuilds a GroundAgent from a copy of the given one plus what the controls hold; the save button
 * emits it unless setBusy(true) is in force. The account rights decide whether lines are built,
 * editable or removable.
 */
#include "client/tours/ground_agents/ground_agent_form.h"

#include "client/tours/views/form_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::ground_agents {
namespace {

using views::labelledField;
using views::makeButton;

QLineEdit* lineEdit(QWidget* parent, const QString& text, const QString& placeholder) {
    auto* edit = new QLineEdit(text, parent);
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Falls back to the first entry when the value is not found: an unknown status selects "活跃", and
// an empty supplier type selects the empty placeholder entry in a page or the first real type
// otherwise.
void choose(QComboBox* box, const QString& value) {
    const int index = box->findData(value);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

}  // namespace

GroundAgentForm::GroundAgentForm(GroundAgent agent, AccountRights rights, bool inPage,
                                 QWidget* parent)
    : QWidget(parent), m_agent(std::move(agent)), m_rights(rights) {
    setObjectName(u"groundAgentForm"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(16);
    outer->addWidget(scroll, 1);

    auto* subtitle = new QLabel(u"维护供应商资料及结算收款账户。"_s, body);
    subtitle->setProperty("role", u"muted"_s);
    layout->addWidget(subtitle);

    QVBoxLayout* basics = views::addCard(layout, u"基本信息"_s);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    basics->addLayout(grid);
    m_name = lineEdit(body, m_agent.name, u"请输入供应商名称"_s);
    m_type = new QComboBox(body);
    // In a page a placeholder entry with empty data comes first, so a new supplier starts with no
    // type and current() reports an empty supplierType; without it the first real type is
    // preselected.
    if (inPage)
        m_type->addItem(u"请选择供应商类型"_s, QString());
    for (const QString& code : supplierTypeCodes())
        m_type->addItem(supplierTypeLabel(code), code);
    // A type code the service sent that supplierTypeCodes() lacks is added under its raw code, so
    // choose() finds it and saving keeps it rather than silently switching to the first entry.
    if (!m_agent.supplierType.isEmpty() && m_type->findData(m_agent.supplierType) < 0)
        m_type->addItem(m_agent.supplierType, m_agent.supplierType);
    choose(m_type, m_agent.supplierType);
    m_contact = lineEdit(body, m_agent.contactPerson, u"请输入联系人"_s);
    m_phone = lineEdit(body, m_agent.contactPhone, u"请输入联系电话"_s);
    m_contractNo = lineEdit(body, m_agent.contractNo, u"请输入合同编号"_s);
    m_status = new QComboBox(body);
    m_status->addItem(u"活跃"_s, u"active"_s);
    m_status->addItem(u"非活跃"_s, u"inactive"_s);
    choose(m_status, m_agent.status);
    // Each tuple is label, editor and required flag; the loop places entry i at grid row i/2,
    // column i%2, so the sixth field (index 5) lands at row 2, column 1.
    const QList<std::tuple<QString, QWidget*, bool>> fields = {
        {u"供应商名称"_s, m_name, true},      {u"供应商类型"_s, m_type, true},
        {u"联系人"_s, m_contact, true},       {u"联系电话"_s, m_phone, true},
        {u"合同编号"_s, m_contractNo, false}, {u"状态"_s, m_status, true}};
    for (int i = 0; i < fields.size(); ++i) {
        const auto& [label, editor, required] = fields.at(i);
        grid->addWidget(labelledField(body, label, editor, required).box, i / 2, i % 2);
    }

    // addCard fills accountsHeader when the card has a header widget; the add button goes into
    // that header's horizontal layout if there is one, otherwise it sits at the right of the card
    // body.
    QWidget* accountsHeader = nullptr;
    QVBoxLayout* accounts = views::addCard(
        layout, u"收款账户"_s, u"可维护供应商结算账户；同一供应商只能设置一个默认账户。"_s,
        &accountsHeader);
    m_addAccount = makeButton(body, u"添加账户"_s);
    m_addAccount->setAccessibleName(u"添加账户"_s);
    m_addAccount->setVisible(m_rights.view && m_rights.manage);
    if (auto* headerLayout =
            accountsHeader ? qobject_cast<QHBoxLayout*>(accountsHeader->layout()) : nullptr)
        headerLayout->addWidget(m_addAccount);
    else
        accounts->addWidget(m_addAccount, 0, Qt::AlignRight);
    connect(m_addAccount, &QPushButton::clicked, this, &GroundAgentForm::addAccount);
    m_rowsLayout = new QVBoxLayout();
    m_rowsLayout->setSpacing(8);
    accounts->addLayout(m_rowsLayout);
    m_empty = new QLabel(body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("role", u"muted"_s);
    accounts->addWidget(m_empty);
    // Without the view right no lines are built, so m_rows stays empty, the no-permission text
    // shows, and current() leaves the given accounts untouched.
    if (m_rights.view) {
        for (const BankAccount& account : std::as_const(m_agent.accounts))
            addRow(account);
    }
    updateEmpty();
    layout->addStretch(1);

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(24, 8, 24, 16);
    footer->addStretch(1);
    m_cancel = makeButton(this, u"取消"_s);
    m_save = makeButton(this, u"保存"_s, u"primary"_s);
    m_cancel->setAccessibleName(u"取消"_s);
    m_save->setAccessibleName(u"保存"_s);
    footer->addWidget(m_cancel);
    footer->addWidget(m_save);
    outer->addLayout(footer);
    connect(m_cancel, &QPushButton::clicked, this, [this] { Q_EMIT cancelRequested(); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        // A second press while one submission is pending does nothing.
        if (!m_busy)
            Q_EMIT submitRequested(current());
    });
}

// The rights check repeats the button's visibility rule because this method is public and can be
// called directly. addRow appends, so the new line is m_rows.last() and takes the focus.
void GroundAgentForm::addAccount() {
    if (!m_rights.view || !m_rights.manage)
        return;
    addRow(BankAccount{});
    updateEmpty();
    m_rows.last().alias->setFocus();
}

// Out-of-range rows and callers without the manage right are ignored. The box is hidden and
// deleted later because this usually runs inside the clicked handler of the line's own remove
// button, which is a child of that box. Renumbering follows: removing the first of three lines
// makes the old second line "第1个账户".
void GroundAgentForm::removeAccount(int row) {
    if (row < 0 || row >= m_rows.size() || !m_rights.manage)
        return;
    AccountRow removed = m_rows.takeAt(row);
    removed.box->hide();
    removed.box->deleteLater();
    renumberRows();
    updateEmpty();
}

// Creates one account line's widgets, lays them out as caption rows over value rows, applies the
// rights, appends it to m_rows and the layout, and renames every line.
void GroundAgentForm::addRow(const BankAccount& account) {
    AccountRow row;
    row.account = account;
    row.box = new QFrame(this);
    row.box->setProperty("role", u"subtle-card"_s);
    auto* line = new QGridLayout(row.box);
    line->setContentsMargins(12, 8, 12, 8);
    line->setHorizontalSpacing(8);
    row.alias = lineEdit(row.box, account.alias, u"账户别名"_s);
    row.type = new QComboBox(row.box);
    row.type->addItem(u"对公账户"_s, u"corporate"_s);
    row.type->addItem(u"个人账户"_s, u"personal"_s);
    choose(row.type, account.type);
    row.holder = lineEdit(row.box, account.holder, u"开户名称"_s);
    row.bank = lineEdit(row.box, account.bankName, u"开户行"_s);
    row.branch = lineEdit(row.box, account.branch, u"支行（选填）"_s);
    // A saved account's number edit holds the masked text, which current() never copies back, so
    // the stored number is not overwritten by the mask.
    if (account.isSaved()) {
        // A saved account shows only its masked number, read-only.
        row.number = lineEdit(row.box, account.maskedText(), QString());
        row.number->setReadOnly(true);
    } else {
        row.number = lineEdit(row.box, account.accountNo, u"银行账号"_s);
    }
    row.isDefault = new QCheckBox(u"默认账户"_s, row.box);
    row.isDefault->setChecked(account.isDefault);
    row.remove = makeButton(row.box, u"删除"_s, u"danger-text"_s);
    // Small captions over the fields: a filled line still says what each value is.
    const auto caption = [&row](const QString& text) {
        auto* label = new QLabel(text, row.box);
        label->setObjectName(u"hint"_s);
        return label;
    };
    line->addWidget(caption(u"账户别名"_s), 0, 0);
    line->addWidget(caption(u"账户类型"_s), 0, 1);
    line->addWidget(caption(u"开户名称"_s), 0, 2);
    line->addWidget(caption(u"开户行"_s), 0, 3);
    line->addWidget(row.alias, 1, 0);
    line->addWidget(row.type, 1, 1);
    line->addWidget(row.holder, 1, 2);
    line->addWidget(row.bank, 1, 3);
    line->addWidget(caption(u"支行（选填）"_s), 2, 0);
    line->addWidget(caption(u"银行账号"_s), 2, 1);
    line->addWidget(row.branch, 3, 0);
    line->addWidget(row.number, 3, 1, 1, 2);
    line->addWidget(row.isDefault, 3, 3);
    line->addWidget(row.remove, 3, 4);
    // Without the manage right every field is read-only or disabled and the remove button is
    // hidden; a saved number stays read-only either way.
    const bool editable = m_rights.manage;
    for (QLineEdit* edit : {row.alias, row.holder, row.bank, row.branch})
        edit->setReadOnly(!editable);
    if (!account.isSaved())
        row.number->setReadOnly(!editable);
    row.type->setEnabled(editable);
    row.isDefault->setEnabled(editable);
    row.remove->setVisible(editable);
    // The handler captures the box, not the index, and looks up the line's position at click time,
    // since earlier removals shift the indices.
    QWidget* box = row.box;
    connect(row.remove, &QPushButton::clicked, this, [this, box] {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).box == box) {
                removeAccount(i);
                return;
            }
        }
    });
    m_rowsLayout->addWidget(row.box);
    m_rows.append(row);
    renumberRows();
}

void GroundAgentForm::renumberRows() {
    // Each control is named by its label and its line, so a screen reader tells the lines apart.
    for (int i = 0; i < m_rows.size(); ++i) {
        const AccountRow& row = m_rows.at(i);
        const QString suffix = u"（第%1个账户）"_s.arg(i + 1);
        row.alias->setAccessibleName(u"账户别名"_s + suffix);
        row.type->setAccessibleName(u"账户类型"_s + suffix);
        row.holder->setAccessibleName(u"开户名称"_s + suffix);
        row.bank->setAccessibleName(u"开户行"_s + suffix);
        row.branch->setAccessibleName(u"支行（选填）"_s + suffix);
        row.number->setAccessibleName(u"银行账号"_s + suffix);
        row.isDefault->setAccessibleName(u"默认账户"_s + suffix);
        row.remove->setAccessibleName(u"删除"_s + suffix);
    }
}

// The label shows the no-permission text whenever the view right is missing, and the empty text
// only when accounts may be seen but there are no lines.
void GroundAgentForm::updateEmpty() {
    if (!m_rights.view)
        m_empty->setText(u"当前账号暂无查看收款账户权限"_s);
    else
        m_empty->setText(u"暂无收款账户"_s);
    m_empty->setVisible(!m_rights.view || m_rows.isEmpty());
}

// Returns nullptr for a row out of range or an unknown field name; the account type combo is not
// reachable through this.
QLineEdit* GroundAgentForm::accountEdit(int row, const QString& field) const {
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    const AccountRow& line = m_rows.at(row);
    if (field == u"alias")
        return line.alias;
    if (field == u"holder")
        return line.holder;
    if (field == u"bank")
        return line.bank;
    if (field == u"branch")
        return line.branch;
    if (field == u"number")
        return line.number;
    return nullptr;
}

QCheckBox* GroundAgentForm::defaultCheck(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).isDefault : nullptr;
}

QPushButton* GroundAgentForm::removeButton(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).remove : nullptr;
}

// Starting from a copy of m_agent keeps every field the form has no control for as it was given.
GroundAgent GroundAgentForm::current() const {
    GroundAgent agent = m_agent;
    agent.name = m_name->text();
    agent.supplierType = m_type->currentData().toString();
    agent.contactPerson = m_contact->text();
    agent.contactPhone = m_phone->text();
    agent.contractNo = m_contractNo->text();
    agent.status = m_status->currentData().toString();
    if (!m_rights.view)
        return agent;  // accounts it never showed stay as given
    agent.accounts.clear();
    for (const AccountRow& row : m_rows) {
        // Starting from the line's original account keeps what the line does not show, such as
        // whatever isSaved() relies on.
        BankAccount account = row.account;
        account.alias = row.alias->text();
        account.type = row.type->currentData().toString();
        account.holder = row.holder->text();
        account.bankName = row.bank->text();
        account.branch = row.branch->text();
        // For a saved account the edit holds only the masked text, so accountNo keeps the loaded
        // value.
        if (!account.isSaved())
            account.accountNo = row.number->text();
        account.isDefault = row.isDefault->isChecked();
        agent.accounts.append(account);
    }
    return agent;
}

// Disabling the button and the m_busy check in its handler both stop a second submission while one
// is pending.
void GroundAgentForm::setBusy(bool busy) {
    m_busy = busy;
    m_save->setEnabled(!busy);
}

}  // namespace xianyue::tours::ground_agents
