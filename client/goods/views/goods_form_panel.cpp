/*
 * Builds the goods edit form inside a scroll area, with a fixed save and cancel row below it, and
 * keeps the publication checklist in step with each edit of the fields that feed it. load() fills
 * the fields straight from the input's initial object when there is no id; otherwise it asks the
 * gateway for "get-goods" and fills from the answer, and a load counter drops answers that a later
 * load has overtaken. save() runs one sequence at a time: local checks, an optional confirmation
 * of a status change, category resolution, "update-goods", then "update-goods-status" only when
 * the status changed. Outcomes leave through signals, not return values.
 */
#include "client/goods/views/goods_form_panel.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/goods/goods_categories.h"
#include "client/goods/goods_gateway.h"
#include "client/goods/goods_store.h"
#include "client/goods/views/goods_publication_checklist.h"
#include "client/goods/views/goods_widgets.h"
#include "client/ui/confirm_box.h"
#include "client/ui/inputs.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::goods {
namespace {

namespace json = core::json;

// Both texts end the same way and differ only in their first words, chosen by the inWindow flag;
// they serve both for failed local checks and for service errors whose message is blank.
QString failureText(bool inWindow) {
    return inWindow ? u"商品单据保存未完成，请检查必填项、数量和金额"_s
                    : u"商品资料保存未完成，请检查必填项、数量和金额"_s;
}

// Blank text counts as 0, so an empty field passes; anything else must parse, once trimmed, as a
// whole number of zero or more. For example " 15 " gives 15, while "1.5", "-3" and "abc" give
// nullopt.
std::optional<qint64> wholeAtLeastZero(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok && value >= 0 ? std::optional<qint64>(value) : std::nullopt;
}

QLineEdit* lineEdit(QWidget* parent, const QString& placeholder = {}) {
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    return edit;
}

}  // namespace

// The fields hold their defaults until load() is called; the first refreshChecklist gives the
// checklist its tags from those defaults.
GoodsFormPanel::GoodsFormPanel(GoodsGateway& gateway, GoodsPanelInput input, QWidget* parent)
    : QWidget(parent), m_gateway(gateway), m_input(std::move(input)) {
    setObjectName(u"goodsFormPanel"_s);
    build();
    refreshChecklist();
}

GoodsFormPanel::~GoodsFormPanel() = default;

// The checklist is created before the fields, but refreshChecklist reads every field, so the
// signal connections are made only at the end, once all widgets exist. The closing
// onSaleModeChanged call applies the starting mode "cash": it hides the minimum cash row, sets
// points and minimum cash to "0" and refreshes the checklist.
void GoodsFormPanel::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    m_checklist = new GoodsPublicationChecklist(content);
    layout->addWidget(m_checklist);
    layout->addWidget(noteLabel(
        u"SKU 由系统自动生成；新商品请从“商品入库”创建，编辑时可完善资料并上架。"_s, content));

    auto* basics = new QFormLayout();
    basics->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_name = lineEdit(content, u"请输入商品名称"_s);
    addField(basics, u"商品名称"_s, m_name, true);
    m_type = new ui::SelectInput(content);
    m_type->setOptions(
        {{u"实物"_s, u"physical"_s}, {u"服务"_s, u"service"_s}, {u"虚拟"_s, u"virtual"_s}});
    m_type->setValue(u"physical"_s);
    addField(basics, u"类型"_s, m_type);
    m_category = new ui::SelectInput(content);
    m_category->setAllowCreate(true);
    m_category->setPlaceholder(u"选择或输入新分类"_s);
    // Each category gives its name as the label and its id as the value; because creation is
    // allowed, the user may type a name that matches no option, and save resolves that text into
    // an id.
    QList<ui::SelectOption> categories;
    for (const Category& category : std::as_const(m_input.categories))
        categories.append({category.name, category.id});
    m_category->setOptions(categories);
    addField(basics, u"分类"_s, m_category);
    m_saleMode = new ui::SelectInput(content);
    m_saleMode->setOptions(
        {{u"现金"_s, u"cash"_s}, {u"积分"_s, u"points"_s}, {u"组合支付"_s, u"hybrid"_s}});
    m_saleMode->setValue(u"cash"_s);
    addField(basics, u"售卖方式"_s, m_saleMode);
    m_status = new ui::SelectInput(content);
    m_status->setOptions(
        {{u"草稿"_s, u"draft"_s}, {u"上架"_s, u"active"_s}, {u"下架"_s, u"inactive"_s}});
    m_status->setValue(u"draft"_s);
    addField(basics, u"状态"_s, m_status);
    layout->addLayout(basics);

    layout->addWidget(sectionTitle(u"商品供应商"_s, content));
    auto* suppliers = new QFormLayout();
    suppliers->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_suppliers = new ui::MultiSelectInput(content);
    m_suppliers->setOptions(supplierOptionsOf(m_input.suppliers));
    m_suppliers->setPlaceholder(u"可选；入库时将自动关联所选供应商"_s);
    addField(suppliers, u"可采购供应商"_s, m_suppliers);
    // Starts with no options; refreshSuppliers fills it from whatever suppliers are chosen above.
    m_defaultSupplier = new ui::SelectInput(content);
    m_defaultSupplier->setPlaceholder(u"请选择"_s);
    addField(suppliers, u"默认供应商"_s, m_defaultSupplier);
    layout->addLayout(suppliers);

    layout->addWidget(sectionTitle(u"默认销售信息"_s, content));
    auto* sale = new QFormLayout();
    sale->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_salePrice = lineEdit(content, u"0.00"_s);
    addField(sale, u"销售价"_s, m_salePrice);
    m_points = lineEdit(content, u"0"_s);
    addField(sale, u"积分价"_s, m_points);
    m_minCash = lineEdit(content, u"每件商品须另付的现金/余额金额"_s);
    addField(sale, u"最低现金额"_s, m_minCash, true);
    // Kept so the minimum cash row of this form can be shown or hidden later by sale mode.
    m_saleForm = sale;
    m_safety = lineEdit(content, u"0"_s);
    addField(sale, u"安全库存"_s, m_safety);
    m_track = new QCheckBox(u"跟踪库存"_s, content);
    m_track->setChecked(true);
    m_track->setAccessibleName(u"跟踪库存"_s);
    // The empty label puts the checkbox in the field column, in line with the other inputs.
    sale->addRow(plainLabel(QString(), content), m_track);
    m_cover = lineEdit(content, u"https://"_s);
    addField(sale, u"封面图"_s, m_cover);
    m_description = new ui::TextArea(content);
    m_description->setRows(3);
    addField(sale, u"说明"_s, m_description);
    layout->addLayout(sale);
    layout->addStretch();

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(20, 8, 20, 16);
    buttons->addStretch();
    // The buttons belong to the panel, not to the scrolled content, so they stay in view while the
    // form scrolls.
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setAccessibleName(u"取消"_s);
    m_save = new QPushButton(u"保存"_s, this);
    m_save->setAccessibleName(u"保存"_s);
    m_save->setProperty("variant", u"primary"_s);
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, &GoodsFormPanel::save);
    connect(m_cancel, &QPushButton::clicked, this, &GoodsFormPanel::cancelled);
    connect(m_saleMode, &ui::SelectInput::valueChanged, this, &GoodsFormPanel::onSaleModeChanged);
    connect(m_suppliers, &ui::MultiSelectInput::valuesChanged, this,
            &GoodsFormPanel::refreshSuppliers);
    // Only inputs that feed ChecklistInput trigger a refresh; type, status, suppliers, safety
    // stock and the tracking box have no bearing on the checklist.
    for (QLineEdit* edit : {m_name, m_salePrice, m_points, m_minCash, m_cover})
        connect(edit, &QLineEdit::textChanged, this, &GoodsFormPanel::refreshChecklist);
    connect(m_category, &ui::SelectInput::valueChanged, this, &GoodsFormPanel::refreshChecklist);
    connect(m_description, &QPlainTextEdit::textChanged, this, &GoodsFormPanel::refreshChecklist);
    onSaleModeChanged(m_saleMode->value());
}

// Cash resets both points and minimum cash to "0", points resets only minimum cash, and hybrid
// keeps what was typed. Each setText also fires textChanged, which already refreshes the checklist
// before the explicit call below.
void GoodsFormPanel::onSaleModeChanged(const QString& mode) {
    if (mode == u"cash") {
        m_points->setText(u"0"_s);
        m_minCash->setText(u"0"_s);
    } else if (mode == u"points") {
        m_minCash->setText(u"0"_s);
    }
    // The minimum cash only means something for hybrid sales.
    m_saleForm->setRowVisible(m_minCash, mode == u"hybrid");
    refreshChecklist();
}

// The default supplier's options become the chosen suppliers, kept in the order of the full option
// list. For example, with options A, B, C, chosen values C then A and default B, the options
// become A and C and the default becomes C, the first of values(); with nothing chosen, value(0)
// is an empty string and no default remains.
void GoodsFormPanel::refreshSuppliers() {
    const QStringList chosen = m_suppliers->values();
    QList<ui::SelectOption> options;
    for (const ui::SelectOption& option : m_suppliers->options()) {
        if (chosen.contains(option.value))
            options.append(option);
    }
    const QString current = m_defaultSupplier->value();
    m_defaultSupplier->setOptions(options);
    // A default that is no longer among the chosen becomes the first chosen, or none.
    m_defaultSupplier->setValue(chosen.contains(current) ? current : chosen.value(0));
}

// Sale price and minimum cash go in as raw text for the checklist rules to judge.
SaleData GoodsFormPanel::saleData() const {
    SaleData sale;
    sale.saleMode = m_saleMode->value();
    sale.salePrice = m_salePrice->text();
    sale.minCashAmount = m_minCash->text();
    // An unreadable points value fails the price rule.
    sale.pointsPrice = wholeAtLeastZero(m_points->text()).value_or(-1);
    return sale;
}

void GoodsFormPanel::refreshChecklist() {
    ChecklistInput input;
    input.name = m_name->text();
    input.sale = saleData();
    // A typed category that matches no option has an empty value(), so the typed text stands in
    // and the category counts as filled.
    input.categoryId =
        m_category->value().isEmpty() ? m_category->currentText() : m_category->value();
    input.coverUrl = m_cover->text();
    input.description = m_description->toPlainText();
    m_checklist->setInput(input);
}

void GoodsFormPanel::load() {
    runLoad();
}

// Each call takes a new ticket from m_loads. After the await, the answer is dropped when the panel
// is gone or a newer load has started, and only the current load enables save again. With no id
// the initial object is used at once and no request is made.
QCoro::Task<void> GoodsFormPanel::runLoad() {
    const QPointer<GoodsFormPanel> self(this);
    const quint64 ticket = ++m_loads;
    if (m_input.id.isEmpty()) {
        fill(m_input.initial);
        co_return;
    }
    m_save->setEnabled(false);
    QJsonObject goods;
    QString failure;
    try {
        QJsonObject payload{{u"id"_s, m_input.id}};
        auto answer = co_await m_gateway.call(u"get-goods"_s, std::move(payload));
        goods = answer.toObject();
    } catch (const core::ApiRequestError& error) {
        // A blank or whitespace-only service message falls back to the generic load failure text.
        failure = error.message().trimmed().isEmpty() ? u"加载商品详情失败"_s : error.message();
    }
    if (!self || ticket != m_loads)
        co_return;
    m_save->setEnabled(true);
    if (!failure.isEmpty()) {
        ui::toastWarning(this, failure);
        co_return;
    }
    fill(goods);
}

// Goods-level fields come from the object itself; price and stock fields come from
// firstSku(goods). The sale mode is set with its signals blocked so onSaleModeChanged cannot
// overwrite the loaded points and minimum cash with "0"; the row visibility that handler would set
// is applied near the end instead. The loaded status is kept so save can tell whether the user
// changed it.
void GoodsFormPanel::fill(const QJsonObject& goods) {
    const QJsonObject sku = firstSku(goods);
    m_name->setText(json::firstText(goods, {u"name"}));
    m_type->setValue(json::firstText(goods, {u"type"}, u"physical"_s));
    m_category->setValue(json::firstText(goods, {u"category_id"}));
    m_saleMode->blockSignals(true);
    m_saleMode->setValue(json::firstText(goods, {u"sale_mode"}, u"cash"_s));
    m_saleMode->blockSignals(false);
    m_loadedStatus = json::firstText(goods, {u"status"}, u"draft"_s);
    m_status->setValue(m_loadedStatus);
    QStringList supplierIds;
    // A supplier entry may be an object with supplier_id or a plain value; entries that yield no
    // id are skipped.
    for (const QJsonValue& value : json::toArray(goods.value(u"suppliers"))) {
        const QString id = value.isObject() ? json::firstText(value.toObject(), {u"supplier_id"})
                                            : json::toText(value).value_or(QString());
        if (!id.isEmpty())
            supplierIds.append(id);
    }
    m_suppliers->setValues(supplierIds);
    // The default's options are rebuilt from the chosen ids first, so the loaded default is
    // applied only when it is among them; otherwise the first chosen supplier picked by
    // refreshSuppliers stays.
    refreshSuppliers();
    const QString defaultSupplier = json::firstText(goods, {u"default_supplier_id"});
    if (m_suppliers->values().contains(defaultSupplier))
        m_defaultSupplier->setValue(defaultSupplier);
    m_salePrice->setText(json::toText(sku.value(u"sale_price")).value_or(QString()));
    // Missing numbers show as 0 and a missing track_stock counts as tracked.
    m_points->setText(QString::number(json::toInteger(sku.value(u"points_price")).value_or(0)));
    m_minCash->setText(json::toText(sku.value(u"min_cash_amount")).value_or(QString()));
    m_safety->setText(QString::number(json::toInteger(sku.value(u"safety_stock")).value_or(0)));
    m_track->setChecked(json::toFlag(sku.value(u"track_stock")).value_or(true));
    m_barcode = json::firstText(sku, {u"barcode"});
    m_cover->setText(json::firstText(goods, {u"cover_url"}));
    m_description->setPlainText(json::firstText(goods, {u"description"}));
    m_saleForm->setRowVisible(m_minCash, m_saleMode->value() == u"hybrid");
    refreshChecklist();
    Q_EMIT loaded();
}

// A blank sale price is sent as "0". Points and safety stock go out as whole numbers, 0 when they
// do not parse, held as double because that is how QJsonValue carries numbers. Minimum cash is
// sent trimmed even when blank. The status is not part of this body; it has its own call.
QJsonObject GoodsFormPanel::body(const QString& categoryId) const {
    const QString salePrice = m_salePrice->text().trimmed();
    QJsonObject sku{{u"barcode"_s, m_barcode},
                    {u"sale_price"_s, salePrice.isEmpty() ? u"0"_s : salePrice},
                    {u"points_price"_s, double(wholeAtLeastZero(m_points->text()).value_or(0))},
                    {u"min_cash_amount"_s, m_minCash->text().trimmed()},
                    {u"safety_stock"_s, double(wholeAtLeastZero(m_safety->text()).value_or(0))},
                    {u"track_stock"_s, m_track->isChecked()}};
    QJsonObject body{{u"name"_s, m_name->text().trimmed()},
                     {u"type"_s, m_type->value()},
                     {u"category_id"_s, categoryId},
                     {u"sale_mode"_s, m_saleMode->value()},
                     {u"description"_s, m_description->toPlainText()},
                     {u"cover_url"_s, m_cover->text().trimmed()},
                     {u"supplier_ids"_s, QJsonArray::fromStringList(m_suppliers->values())},
                     {u"sku"_s, sku}};
    const QString defaultSupplier = m_defaultSupplier->value();
    if (!defaultSupplier.isEmpty())
        body.insert(u"default_supplier_id"_s, defaultSupplier);
    return body;
}

// m_saving makes clicks while a save is running do nothing.
void GoodsFormPanel::save() {
    if (!m_saving)
        runSave();
}

// The gateway is asked first and its answer is final when it gives one; only an ApiRequestError
// leads to the local ConfirmBox. Whenever the panel is destroyed during a wait, the result is
// false.
QCoro::Task<bool> GoodsFormPanel::confirm(ui::ConfirmOptions options) {
    const QPointer<GoodsFormPanel> self(this);
    if (m_input.inWindow)
        options.cancelText = u"返回修改"_s;
    RiskConfirmation risk{options.title, options.message, options.confirmText, options.cancelText,
                          options.danger};
    std::optional<bool> answer;
    try {
        auto asked = co_await m_gateway.confirmRisk(std::move(risk));
        answer = asked;
    } catch (const core::ApiRequestError&) {
        answer.reset();  // no confirmation window: ask here
    }
    if (!self)
        co_return false;
    if (answer)
        co_return *answer;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    co_return self&& confirmed;
}

// The amount rules: a blank sale price counts as "0"; a blank minimum cash passes only outside
// hybrid mode, otherwise it must parse; points and safety stock must be whole and at least 0. For
// example, hybrid mode with an empty minimum cash fails and emits failureText.
QCoro::Task<void> GoodsFormPanel::runSave() {
    const QPointer<GoodsFormPanel> self(this);
    if (m_input.id.isEmpty()) {
        Q_EMIT saveFailed(u"请通过“商品入库”创建新商品"_s);
        co_return;
    }
    if (m_name->text().trimmed().isEmpty()) {
        Q_EMIT saveFailed(u"请输入商品名称"_s);
        co_return;
    }
    // Numbers the service would refuse are caught here, before anything is sent.
    const bool hybrid = m_saleMode->value() == u"hybrid";
    const bool amountsValid =
        parseGoodsAmount(m_salePrice->text().trimmed().isEmpty() ? u"0"_s : m_salePrice->text()) &&
        (m_minCash->text().trimmed().isEmpty() ? !hybrid
                                               : parseGoodsAmount(m_minCash->text()).has_value()) &&
        wholeAtLeastZero(m_points->text()) && wholeAtLeastZero(m_safety->text());
    if (!amountsValid) {
        Q_EMIT saveFailed(failureText(m_input.inWindow));
        co_return;
    }
    // From here on m_saving stays set, and every later exit either clears it or returns because
    // the panel is gone.
    m_saving = true;
    m_save->setEnabled(false);
    const QString status = m_status->value();
    // The comparison is with the last loaded or saved status, so saving twice in a row asks only
    // once; an empty selection never counts as a change.
    const bool statusChanged = !status.isEmpty() && status != m_loadedStatus;
    if (statusChanged) {
        ui::ConfirmOptions options;
        // Moving to active gets an ordinary confirmation; any other change is marked as danger.
        if (status == u"active") {
            options.title = u"确认上架商品"_s;
            options.message = u"上架后，所有门店都可选择该商品创建商品订单，是否继续？"_s;
        } else {
            options.title = u"确认调整商品状态"_s;
            options.message = u"状态调整会影响后续商品选择，是否继续？"_s;
            options.danger = true;
        }
        options.confirmText = u"确认"_s;
        const bool confirmed = co_await confirm(options);
        if (!self)
            co_return;
        // Declining hands the button back and ends the sequence before anything is sent; only the
        // window form shows an info toast.
        if (!confirmed) {
            m_saving = false;
            m_save->setEnabled(true);
            if (m_input.inWindow)
                ui::toastInfo(this, u"已取消当前操作"_s);
            co_return;
        }
    }
    QString failure;
    bool categoriesChangedHere = false;
    try {
        // A typed name may be resolved into a newly created category; its new list then replaces
        // the input's list, and categoriesChanged is emitted after the sequence even when a later
        // step fails.
        const QString typed =
            m_category->value().isEmpty() ? m_category->currentText() : m_category->value();
        auto resolution = co_await resolveCategoryId(m_gateway, m_input.categories, typed);
        if (!self)
            co_return;
        if (resolution.created) {
            m_input.categories = resolution.categories;
            categoriesChangedHere = true;
        }
        QJsonObject payload{{u"id"_s, m_input.id}, {u"body"_s, body(resolution.id)}};
        co_await m_gateway.call(u"update-goods"_s, std::move(payload));
        if (!self)
            co_return;
        // The status goes out only after the data update succeeded. m_loadedStatus moves only when
        // this call succeeds, so after a failed status call the next save asks for confirmation
        // again.
        if (statusChanged) {
            QJsonObject statusPayload{{u"id"_s, m_input.id},
                                      {u"body"_s, QJsonObject{{u"status"_s, status}}}};
            co_await m_gateway.call(u"update-goods-status"_s, std::move(statusPayload));
            if (!self)
                co_return;
            m_loadedStatus = status;
        }
    } catch (const core::ApiRequestError& error) {
        failure =
            error.message().trimmed().isEmpty() ? failureText(m_input.inWindow) : error.message();
    }
    if (!self)
        co_return;
    m_saving = false;
    m_save->setEnabled(true);
    // categoriesChanged comes before saved or saveFailed, so listeners can refresh categories
    // first.
    if (categoriesChangedHere)
        Q_EMIT categoriesChanged();
    if (!failure.isEmpty()) {
        Q_EMIT saveFailed(failure);
        co_return;
    }
    Q_EMIT saved(u"goods"_s);
}

}  // namespace xianyue::goods
