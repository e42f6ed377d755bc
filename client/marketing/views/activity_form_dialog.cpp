/*
 * Builds the in-page event form: the event's basic fields above a list of product rows, each
 * pairing a selector over the products passed in with a price box. The constructor fills the
 * fields and rows from `activity` and `savedProducts` when editing; otherwise it sets both dates
 * to today's date and adds one blank row. Rows live in `m_rows` and are added or removed by
 * buttons, or by `setRow`. When the user saves, `check` validates the rows and the required
 * fields, and `submit` either shows a warning toast or emits `submitted`, leaving the actual save
 * to the owner, which can call `setBusy` while it works.
 */
#include "client/marketing/views/activity_form_dialog.h"

#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/marketing/views/activity_widgets.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::marketing::activity {

namespace json = core::json;

ActivityFormDialog::ActivityFormDialog(const QList<QJsonObject>& products,
                                       const QJsonObject& activity,
                                       const QList<ActivityProduct>& savedProducts, QWidget* parent)
    : QWidget(parent), m_edit(!activity.isEmpty()), m_products(products) {
    setObjectName(u"activityForm"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    layout->addLayout(grid);
    auto* gridHost = new QWidget(this);
    gridHost->setLayout(grid);
    layout->addWidget(gridHost);

    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(u"请输入活动名称"_s);
    m_location = new QLineEdit(this);
    m_location->setPlaceholderText(u"请输入活动地点"_s);
    m_start = new ui::DateInput(this);
    m_end = new ui::DateInput(this);
    m_description = new ui::TextArea(this);
    m_description->setRows(3);
    m_description->setPlaceholderText(u"请输入活动描述"_s);
    addLabelled(grid, 0, 0, u"活动名称"_s, m_name);
    addLabelled(grid, 0, 1, u"活动地点"_s, m_location);
    addLabelled(grid, 1, 0, u"开始日期"_s, m_start);
    addLabelled(grid, 1, 1, u"结束日期"_s, m_end);
    addLabelled(grid, 2, 0, u"活动描述"_s, m_description, 2);

    auto* productsTitle = new QLabel(u"活动产品"_s, this);
    productsTitle->setProperty("role", u"sectionTitle"_s);
    layout->addWidget(productsTitle);
    auto* rowsHost = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    layout->addWidget(rowsHost);
    m_addRow = new QPushButton(u"添加产品"_s, this);
    m_addRow->setAccessibleName(u"添加产品"_s);
    // A blank row has no product chosen and an empty price.
    connect(m_addRow, &QPushButton::clicked, this, [this] { addRow({}, {}); });
    auto* addRowLine = new QHBoxLayout;
    addRowLine->addWidget(m_addRow);
    addRowLine->addStretch(1);
    layout->addLayout(addRowLine);
    layout->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* cancel = new QPushButton(u"取消"_s, this);
    cancel->setAccessibleName(u"取消"_s);
    m_submit = new QPushButton(u"保存"_s, this);
    m_submit->setAccessibleName(u"保存"_s);
    m_submit->setProperty("variant", u"primary"_s);
    m_submit->setDefault(true);
    footer->addWidget(cancel);
    footer->addWidget(m_submit);
    layout->addLayout(footer);
    connect(cancel, &QPushButton::clicked, this, &ActivityFormDialog::cancelled);
    connect(m_submit, &QPushButton::clicked, this, &ActivityFormDialog::submit);

    if (m_edit) {
        m_name->setText(json::firstText(activity, {u"name"}));
        m_location->setText(json::firstText(activity, {u"location"}));
        // Dates are cut to their first ten characters, so a longer date-time text still fits the
        // date input.
        m_start->setValue(json::firstText(activity, {u"start_date"}).left(10));
        m_end->setValue(json::firstText(activity, {u"end_date"}).left(10));
        m_description->setPlainText(json::firstText(activity, {u"description"}));
        for (const ActivityProduct& product : savedProducts)
            addRow(product.productId, QString::number(product.price, 'f', 2));
        // An edit whose event has no saved products still shows one blank row to fill in.
        if (savedProducts.isEmpty())
            addRow({}, {});
    } else {
        // The agency's day, not the machine's or UTC's.
        const QString today = core::todayInShanghaiText();
        m_start->setValue(today);
        m_end->setValue(today);
        addRow({}, {});
    }
}

void ActivityFormDialog::addRow(const QString& productId, const QString& price) {
    RowWidgets row;
    row.box = new QWidget(this);
    auto* line = new QHBoxLayout(row.box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    row.product = new ui::SelectInput(row.box);
    QList<ui::SelectOption> options;
    for (const QJsonObject& product : m_products)
        options.append({productName(product), activity::productId(product)});
    row.product->setOptions(options);
    row.product->setPlaceholder(u"请选择产品"_s);
    row.product->setValue(productId);
    // Accessible names are numbered by the row count at the time the row is created, so the third
    // row added is "活动产品 3". Removing a row does not renumber the others, so numbers can repeat or
    // skip.
    row.product->setAccessibleName(u"活动产品 %1"_s.arg(m_rows.size() + 1));
    row.price = new QLineEdit(row.box);
    row.price->setPlaceholderText(u"活动价"_s);
    row.price->setAccessibleName(u"活动价 %1"_s.arg(m_rows.size() + 1));
    // Accepts 0 to 1e9 with at most two decimals. Standard notation stops exponent input such as
    // "1e3".
    auto* validator = new QDoubleValidator(0, 1e9, 2, row.price);
    validator->setNotation(QDoubleValidator::StandardNotation);
    row.price->setValidator(validator);
    row.price->setText(price);
    row.price->setMaximumWidth(160);
    auto* remove = new QPushButton(u"移除"_s, row.box);
    remove->setAccessibleName(u"移除活动产品 %1"_s.arg(m_rows.size() + 1));
    line->addWidget(row.product, 1);
    line->addWidget(row.price);
    line->addWidget(remove);
    QWidget* box = row.box;
    // The lambda captures the row's box rather than its index, because indices shift when earlier
    // rows are removed.
    connect(remove, &QPushButton::clicked, this, [this, box] { removeRow(box); });
    m_rows.append(row);
    m_rowsLayout->addWidget(row.box);
    // Keeps focus order going from the newest row's remove button to the add button, so tabbing
    // still reaches it after rows are added.
    if (m_addRow)
        setTabOrder(remove, m_addRow);
}

void ActivityFormDialog::removeRow(QWidget* box) {
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).box == box) {
            m_rows.removeAt(i);
            // `deleteLater` waits until control returns to the event loop, so the remove button is
            // not destroyed inside its own clicked handler. An unknown box is ignored.
            box->deleteLater();
            return;
        }
    }
}

void ActivityFormDialog::setRow(int index, const QString& productId, const QString& price) {
    // Missing rows are filled with blanks first: `setRow(2, …)` on a one-row form adds rows 1 and
    // 2, then fills row 2.
    while (m_rows.size() <= index)
        addRow({}, {});
    m_rows[index].product->setValue(productId);
    m_rows[index].price->setText(price);
}

ActivityFields ActivityFormDialog::fields() const {
    // Name, location and description are trimmed; the dates are taken exactly as the inputs report
    // them.
    return {m_name->text().trimmed(), m_location->text().trimmed(), m_start->value(),
            m_end->value(), m_description->toPlainText().trimmed()};
}

QList<ProductRow> ActivityFormDialog::productRows() const {
    QList<ProductRow> rows;
    for (const RowWidgets& row : m_rows)
        rows.append({row.product->value(), row.price->text()});
    return rows;
}

// The product rows are checked before the basic fields, so a bad row is reported even when the
// name is also missing. `products` is written only when both checks pass, and a null pointer just
// validates.
std::optional<QString> ActivityFormDialog::check(QList<ActivityProduct>* products) const {
    QSet<QString> known;
    for (const QJsonObject& product : m_products)
        known.insert(productId(product));
    const std::optional<QList<ActivityProduct>> checked = checkProductRows(productRows(), known);
    if (!checked)
        return u"请为活动产品同时选择线路并填写有效活动价"_s;
    const ActivityFields values = fields();
    if (values.name.isEmpty() || values.startDate.isEmpty() || values.endDate.isEmpty())
        return u"请完整填写活动信息"_s;
    if (products)
        *products = *checked;
    return std::nullopt;
}

void ActivityFormDialog::setBusy(bool busy) {
    m_submit->setEnabled(!busy);
}

void ActivityFormDialog::submit() {
    QList<ActivityProduct> products;
    if (const std::optional<QString> failure = check(&products)) {
        ui::toastWarning(this, *failure);
        return;
    }
    // `submit` does not disable the button itself; the owner decides whether to call `setBusy`
    // while it saves.
    Q_EMIT submitted(fields(), products);
}

}  // namespace xianyue::marketing::activity
