/*
 * Builds the in-window create and edit dialogs for coupon batches, gifts and coupon packages on
 * one shared panel. CouponFormPanel owns the form, the footer and the save coroutine. Each open
 * function fills the fields from a row or from defaults, then installs two callbacks: check
 * returns a warning message or nothing, and request returns the collection path and the JSON body.
 * A save calls check, then request, then MarketingStore::save with the panel's record id, where an
 * empty id means create. On success the panel closes its enclosing InWindowDialog, shows a toast
 * and calls saved; on failure it stays open with a warning, and the batch dialog also rebuilds its
 * fields when the coupon type changes.
 */
#include "client/marketing/views/coupon_form_dialogs.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/window/window_context.h"
#include "client/marketing/catalog_pickers.h"
#include "client/marketing/coupon_forms.h"
#include "client/marketing/marketing_store.h"
#include "client/marketing/views/package_items_editor.h"
#include "client/ui/form_builder.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace xianyue::marketing {

using namespace Qt::StringLiterals;
using ui::FieldType;
using ui::FormFieldDescription;

namespace {

// Width in pixels passed to InWindowDialog::openWith for all three dialogs.
constexpr int kFormWidth = 820;

// The common frame: fields on top, then the footer; "保存" runs `save` once at a time.
class CouponFormPanel : public QWidget {
public:
    // An empty id makes the panel create a record; any other id makes it update that record.
    CouponFormPanel(core::WindowContext& context, QString id, SavedCallback saved)
        : m_context(context), m_id(std::move(id)), m_saved(std::move(saved)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_form = new ui::FormBuilder(this);
        m_form->setColumns(2);
        // Any field whose remoteSource is products gets a product multi-select bound to this
        // window's context; the batch form's routes field is one such field.
        m_form->setRemoteEditor(u"products"_s, [this](QWidget* parent) -> ui::RemoteSelect* {
            return new ProductRemoteMultiSelect(m_context, parent);
        });
        layout->addWidget(m_form);
        // Holds extra widgets between the fields and the footer; the package dialog places its
        // item editor here.
        m_extra = new QVBoxLayout;
        layout->addLayout(m_extra);
        auto* footer = new QHBoxLayout;
        footer->addStretch();
        auto* cancel = new QPushButton(u"取消"_s, this);
        cancel->setAccessibleName(u"取消"_s);
        m_saveButton = new QPushButton(u"保存"_s, this);
        m_saveButton->setAccessibleName(u"保存"_s);
        m_saveButton->setProperty("variant", u"primary"_s);
        footer->addWidget(cancel);
        footer->addWidget(m_saveButton);
        layout->addLayout(footer);
        connect(cancel, &QPushButton::clicked, this, [this] { closeDialog(false); });
        // m_busy makes the panel ignore further save clicks while a save is still pending.
        connect(m_saveButton, &QPushButton::clicked, this, [this] {
            if (!m_busy)
                runSave();
        });
    }

    ui::FormBuilder* form() const { return m_form; }
    QVBoxLayout* extraLayout() const { return m_extra; }
    core::WindowContext& context() { return m_context; }
    const QString& recordId() const { return m_id; }
    bool creating() const { return m_id.isEmpty(); }

    // Checks and builds the request; a message stops the save with a warning.
    std::function<std::optional<QString>()> check;
    // The collection path and body of the save.
    std::function<std::pair<QString, QJsonObject>()> request;
    // Toast texts for a successful create and a successful update; runSave picks one according to
    // creating().
    QString createdText;
    QString updatedText;

private:
    // Both check and request must be set by the opener before the first click, since runSave calls
    // them directly.
    QCoro::Task<void> runSave() {
        // The guard tells whether the panel was destroyed while the save was being awaited, for
        // example because its dialog was closed.
        const QPointer<CouponFormPanel> self(this);
        if (const std::optional<QString> problem = check()) {
            ui::toastWarning(this, *problem);
            co_return;
        }
        // The request is built only after check has returned no message, so the body is made from
        // input that already passed the checks.
        const std::pair<QString, QJsonObject> call = request();
        m_busy = true;
        m_saveButton->setEnabled(false);
        QString failure;
        try {
            // The parts are moved out of local copies, so the store receives rvalues while m_id
            // stays intact for another attempt after a failure.
            QString path = call.first;
            QString id = m_id;
            QJsonObject body = call.second;
            co_await m_context.store<MarketingStore>().save(std::move(path), std::move(id),
                                                            std::move(body));
        } catch (const core::ApiRequestError& error) {
            // A blank server message falls back to batchSaveFallbackText, which serves all three
            // kinds of record.
            failure =
                error.message().trimmed().isEmpty() ? batchSaveFallbackText() : error.message();
        }
        // After the await, nothing on this object may be touched unless the panel still exists.
        if (!self)
            co_return;
        // Busy state and the button are restored before the failure check, so a failed save can be
        // retried at once.
        m_busy = false;
        m_saveButton->setEnabled(true);
        if (!failure.isEmpty()) {
            ui::toastWarning(this, failure);
            co_return;
        }
        // The window, the message and the callback are copied into locals before closeDialog, so
        // the steps that follow do not read the panel after its dialog closes.
        QWidget* anchor = window();
        const QString message = creating() ? createdText : updatedText;
        const SavedCallback saved = m_saved;
        closeDialog(true);
        ui::toastSuccess(anchor, message);
        if (saved)
            saved();
    }

    // Walks up the parent chain to the nearest InWindowDialog and accepts or rejects it; a panel
    // that is not inside such a dialog is left as it is.
    void closeDialog(bool accepted) {
        for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
            if (auto* dialog = qobject_cast<ui::InWindowDialog*>(widget)) {
                accepted ? dialog->accept() : dialog->reject();
                return;
            }
        }
    }

    core::WindowContext& m_context;
    QString m_id;
    SavedCallback m_saved;
    ui::FormBuilder* m_form = nullptr;
    QVBoxLayout* m_extra = nullptr;
    QPushButton* m_saveButton = nullptr;
    bool m_busy = false;
};

// Each pair is label first and value second, the order ui::SelectOption takes them in.
QList<ui::SelectOption> options(std::initializer_list<std::pair<QString, QString>> pairs) {
    QList<ui::SelectOption> list;
    for (const auto& [label, value] : pairs)
        list.append({label, value});
    return list;
}

FormFieldDescription field(const QString& key, const QString& label, FieldType type,
                           const QVariant& value) {
    FormFieldDescription description;
    description.key = key;
    description.label = label;
    description.type = type;
    description.value = value;
    return description;
}

// --- coupon batch

struct DiscountTexts {
    // Type-dependent labels and limits for the discount and threshold fields; max is empty when an
    // amount has no upper bound.
    QString discountLabel;
    QString discountPlaceholder;
    double min;
    std::optional<double> max;
    double step;
    QString thresholdLabel;
    bool thresholdRequired;
    QString thresholdPlaceholder;
};

// percentage gives a rate from 0.01 to 0.99 in steps of 0.01, such as 0.85. direct and every other
// type, fixed included, take an amount in steps of 1 with no maximum. Only the fallback branch
// makes the threshold required and labels it as the order amount.
DiscountTexts discountTexts(const QString& type) {
    if (type == u"percentage")
        return {u"折扣率（0-1）"_s,
                u"例如 0.85（即 8.5 折）"_s,
                0.01,
                0.99,
                0.01,
                u"使用门槛（元）"_s,
                false,
                u"不设门槛请填 0"_s};
    if (type == u"direct")
        return {u"直减金额（元）"_s,
                u"请输入直减金额"_s,
                0.01,
                std::nullopt,
                1,
                u"使用门槛（元）"_s,
                false,
                u"不设门槛请填 0"_s};
    return {
        u"减免金额（元）"_s, u"请输入减免金额"_s, 0.01, std::nullopt, 1, u"订单满额（元）"_s, true,
        u"请输入满额条件"_s};
}

// editing disables the quantity field, so the number of coupons can be set only when a batch is
// created.
QList<FormFieldDescription> batchFields(const BatchForm& form, bool editing) {
    const DiscountTexts texts = discountTexts(form.type);
    FormFieldDescription name = field(u"name"_s, u"优惠券名称"_s, FieldType::Text, form.name);
    name.required = true;
    name.placeholder = u"请输入优惠券名称"_s;
    FormFieldDescription type = field(u"type"_s, u"券类型"_s, FieldType::Select, form.type);
    type.options = options(
        {{u"满减券"_s, u"fixed"_s}, {u"折扣券"_s, u"percentage"_s}, {u"直减券"_s, u"direct"_s}});
    type.required = true;
    FormFieldDescription discount =
        field(u"discount"_s, texts.discountLabel, FieldType::Number, form.discount);
    discount.placeholder = texts.discountPlaceholder;
    discount.min = 0;
    discount.max = texts.max;
    discount.step = texts.step;
    discount.precision = 2;
    discount.required = true;
    FormFieldDescription threshold =
        field(u"threshold"_s, texts.thresholdLabel, FieldType::Number, form.threshold);
    threshold.placeholder = texts.thresholdPlaceholder;
    threshold.min = 0;
    threshold.precision = 2;
    threshold.required = texts.thresholdRequired;
    FormFieldDescription quantity =
        field(u"quantity"_s, u"创建数量"_s, FieldType::Number, form.quantity);
    quantity.min = 0;
    quantity.precision = 0;
    quantity.disabled = editing;
    FormFieldDescription status = field(u"status"_s, u"状态"_s, FieldType::Select, form.status);
    status.options = options(
        {{u"可发放"_s, u"active"_s}, {u"待审核"_s, u"pending"_s}, {u"已停用"_s, u"inactive"_s}});
    FormFieldDescription start =
        field(u"start_date"_s, u"生效日期"_s, FieldType::Date, form.startDate);
    start.required = true;
    FormFieldDescription end = field(u"end_date"_s, u"失效日期"_s, FieldType::Date, form.endDate);
    end.required = true;
    FormFieldDescription scope = field(u"scope"_s, u"适用线路"_s, FieldType::Select, form.scope);
    scope.options = options({{u"全部线路"_s, u"all"_s}, {u"指定线路"_s, u"specified"_s}});
    scope.required = true;
    FormFieldDescription routes =
        field(u"routes"_s, u"选择适用线路"_s, FieldType::MultiSelect, form.routes);
    routes.remoteSource = u"products"_s;
    // Routes are shown only while scope is specified; with all lines the field is hidden.
    routes.visibleWhen = ui::VisibleWhen{u"scope"_s, u"specified"_s};
    FormFieldDescription description =
        field(u"description"_s, u"说明"_s, FieldType::Textarea, form.description);
    description.rows = 3;
    return {name,  type, discount, threshold, quantity,   status,
            start, end,  scope,    routes,    description};
}

BatchForm readBatch(const ui::FormBuilder& builder) {
    BatchForm form;
    form.name = builder.value(u"name"_s).toString();
    form.type = builder.value(u"type"_s).toString();
    form.discount = builder.value(u"discount"_s).toDouble();
    form.threshold = builder.value(u"threshold"_s).toDouble();
    form.quantity = builder.value(u"quantity"_s).toDouble();
    form.status = builder.value(u"status"_s).toString();
    form.startDate = builder.value(u"start_date"_s).toString();
    form.endDate = builder.value(u"end_date"_s).toString();
    form.scope = builder.value(u"scope"_s).toString();
    form.routes = builder.value(u"routes"_s).toStringList();
    form.description = builder.value(u"description"_s).toString();
    return form;
}

// --- gift

QList<FormFieldDescription> giftFields(const GiftForm& form) {
    FormFieldDescription name = field(u"name"_s, u"礼品名称"_s, FieldType::Text, form.name);
    name.required = true;
    FormFieldDescription type = field(u"type"_s, u"礼品类型"_s, FieldType::Select, form.type);
    type.options = options({{u"实物礼品"_s, u"physical"_s}, {u"虚拟礼品"_s, u"virtual"_s}});
    type.required = true;
    FormFieldDescription stock = field(u"stock"_s, u"库存"_s, FieldType::Number, form.stock);
    stock.min = 0;
    stock.precision = 0;
    stock.required = true;
    FormFieldDescription points = field(u"points"_s, u"兑换积分"_s, FieldType::Number, form.points);
    points.min = 0;
    points.precision = 0;
    FormFieldDescription claimEnd =
        field(u"claim_end_at"_s, u"领取截止日期"_s, FieldType::Date, form.claimEnd);
    FormFieldDescription status = field(u"status"_s, u"状态"_s, FieldType::Select, form.status);
    status.options = options({{u"可领取"_s, u"active"_s}, {u"已停用"_s, u"inactive"_s}});
    FormFieldDescription description =
        field(u"description"_s, u"说明"_s, FieldType::Textarea, form.description);
    description.rows = 3;
    return {name, type, stock, points, claimEnd, status, description};
}

// Keys must match giftFields; empty number fields read as 0.
GiftForm readGift(const ui::FormBuilder& builder) {
    GiftForm form;
    form.name = builder.value(u"name"_s).toString();
    form.type = builder.value(u"type"_s).toString();
    form.stock = builder.value(u"stock"_s).toDouble();
    form.points = builder.value(u"points"_s).toDouble();
    form.claimEnd = builder.value(u"claim_end_at"_s).toString();
    form.status = builder.value(u"status"_s).toString();
    form.description = builder.value(u"description"_s).toString();
    return form;
}

// --- package

QList<FormFieldDescription> packageFields(const PackageForm& form) {
    FormFieldDescription name = field(u"name"_s, u"券包名称"_s, FieldType::Text, form.name);
    name.required = true;
    FormFieldDescription status = field(u"status"_s, u"状态"_s, FieldType::Select, form.status);
    status.options = options({{u"启用"_s, u"active"_s}, {u"停用"_s, u"inactive"_s}});
    FormFieldDescription start =
        field(u"start_date"_s, u"开始日期"_s, FieldType::Date, form.startDate);
    start.required = true;
    FormFieldDescription end = field(u"end_date"_s, u"结束日期"_s, FieldType::Date, form.endDate);
    end.required = true;
    // A text field: empty means no limit, which a number input cannot show.
    FormFieldDescription maximum =
        field(u"max_issue_count"_s, u"最大发放次数"_s, FieldType::Text,
              form.maxIssue ? QString::number(qint64(*form.maxIssue)) : QString());
    maximum.placeholder = u"0 为不限"_s;
    FormFieldDescription limit =
        field(u"customer_limit"_s, u"单客户限制"_s, FieldType::Number, form.customerLimit);
    // The per-customer limit starts at 1, and the package dialog's read also raises any lower
    // value to 1.
    limit.min = 1;
    limit.precision = 0;
    FormFieldDescription description =
        field(u"description"_s, u"说明"_s, FieldType::Textarea, form.description);
    description.rows = 2;
    return {name, status, start, end, maximum, limit, description};
}

// An empty row means create, giving "新增" plus the kind; any other row gives "编辑" plus the kind.
QString openTitle(const QString& kind, const QJsonObject& row) {
    return (row.isEmpty() ? u"新增"_s : u"编辑"_s) + kind;
}

ui::InWindowDialog* present(QWidget* anchor, const QString& title, CouponFormPanel* panel) {
    return ui::InWindowDialog::openWith(anchor, title, panel, kFormWidth);
}

// The record id of the row; an empty row yields an empty id, which makes the panel create.
QString rowId(const QJsonObject& row) {
    return core::json::firstText(row, {u"id"});
}

}  // namespace

QWidget* openBatchFormDialog(QWidget* anchor, core::WindowContext& context, const QJsonObject& row,
                             SavedCallback saved) {
    auto* panel = new CouponFormPanel(context, rowId(row), std::move(saved));
    // A new batch starts from BatchForm's own default values.
    const BatchForm initial = row.isEmpty() ? BatchForm{} : batchFormFromRow(row);
    const bool editing = !row.isEmpty();
    panel->form()->setFields(batchFields(initial, editing));
    // The discount field follows the type; switching from or to a rate clears it.
    auto* builder = panel->form();
    // The shared string remembers the last type applied, so the handler can tell a real type
    // switch from a repeated valueChanged and can give changeBatchType the previous type.
    auto type = std::make_shared<QString>(initial.type);
    QObject::connect(builder, &ui::FormBuilder::valueChanged, panel,
                     [builder, type, editing](const QString& key, const QVariant& value) {
                         // Only a change of type to a different value goes on; every other key
                         // returns here.
                         if (key != u"type" || value.toString() == *type)
                             return;
                         // The builder already holds the new type, so the form is read and then
                         // set back to the previous type before changeBatchType converts it.
                         BatchForm form = readBatch(*builder);
                         form.type = *type;
                         changeBatchType(form, value.toString());
                         *type = form.type;
                         // setFields is deferred to the next event-loop turn, so the field set is
                         // not replaced while the builder is still delivering valueChanged. The
                         // captured form carries the values entered so far into the rebuilt
                         // fields.
                         QTimer::singleShot(0, builder, [builder, form, editing] {
                             builder->setFields(batchFields(form, editing));
                         });
                     });
    // check reads the form afresh on each save and passes along whether the panel is creating.
    panel->check = [panel] {
        BatchForm form = readBatch(*panel->form());
        return checkBatchForm(form, panel->creating());
    };
    panel->request = [panel] {
        BatchForm form = readBatch(*panel->form());
        // The returned message is ignored here, since runSave calls request only after check
        // returned none.
        checkBatchForm(form, panel->creating());
        return std::pair{u"coupon-batches"_s, batchBody(form, panel->creating())};
    };
    panel->createdText = u"优惠券已创建"_s;
    panel->updatedText = u"优惠券已更新"_s;
    return present(anchor, openTitle(u"优惠券"_s, row), panel);
}

QWidget* openGiftFormDialog(QWidget* anchor, core::WindowContext& context, const QJsonObject& row,
                            SavedCallback saved) {
    auto* panel = new CouponFormPanel(context, rowId(row), std::move(saved));
    panel->form()->setFields(giftFields(row.isEmpty() ? GiftForm{} : giftFormFromRow(row)));
    // Gift checks and the gift body do not depend on whether the panel is creating.
    panel->check = [panel] { return checkGiftForm(readGift(*panel->form())); };
    panel->request = [panel] {
        return std::pair{u"coupon-gifts"_s, giftBody(readGift(*panel->form()))};
    };
    panel->createdText = u"礼品已创建"_s;
    panel->updatedText = u"礼品已更新"_s;
    return present(anchor, openTitle(u"礼品"_s, row), panel);
}

QWidget* openPackageFormDialog(QWidget* anchor, core::WindowContext& context,
                               const QJsonObject& row, SavedCallback saved) {
    auto* panel = new CouponFormPanel(context, rowId(row), std::move(saved));
    const PackageForm initial = row.isEmpty() ? PackageForm{} : packageFormFromRow(row);
    panel->form()->setFields(packageFields(initial));
    // The item editor sits in the panel's extra area, and its items are read again on every save
    // through read.
    auto* items = new PackageItemsEditor(context, panel);
    items->setItems(initial.items);
    panel->extraLayout()->addWidget(items);
    // Builds a PackageForm from the builder and the item editor; check and request both call it,
    // so each works from a fresh read.
    const auto read = [panel, items] {
        const ui::FormBuilder& builder = *panel->form();
        PackageForm form;
        form.name = builder.value(u"name"_s).toString();
        form.status = builder.value(u"status"_s).toString();
        form.startDate = builder.value(u"start_date"_s).toString();
        form.endDate = builder.value(u"end_date"_s).toString();
        bool whole = false;
        // A limit is set only for a whole number above 0: "12" gives 12, while empty text, "0",
        // "-3" or "abc" leave maxIssue unset, which means no limit.
        const qint64 maximum =
            builder.value(u"max_issue_count"_s).toString().trimmed().toLongLong(&whole);
        if (whole && maximum > 0)
            form.maxIssue = double(maximum);
        // Values below 1, including an empty field read as 0, become 1.
        form.customerLimit = std::max(1.0, builder.value(u"customer_limit"_s).toDouble());
        form.description = builder.value(u"description"_s).toString();
        form.items = items->items();
        return form;
    };
    // Empty text passes as no limit; otherwise the text must parse as a whole number of at least
    // 0. "", "0" and "5" pass, while "-1" and "2.5" stop the save with the warning.
    panel->check = [read, panel]() -> std::optional<QString> {
        const QString maximum = panel->form()->value(u"max_issue_count"_s).toString().trimmed();
        bool whole = maximum.isEmpty();
        // toLongLong sets whole to the parse result before the && reads it, so a failed parse,
        // which returns 0, still gives false.
        if (!whole)
            whole = maximum.toLongLong(&whole) >= 0 && whole;
        if (!whole)
            return u"最大发放次数需为不小于 0 的整数"_s;
        return checkPackageForm(read());
    };
    // The package body is built from the same read that check has just validated.
    panel->request = [read] { return std::pair{u"coupon-packages"_s, packageBody(read())}; };
    panel->createdText = u"券包已创建"_s;
    panel->updatedText = u"券包已更新"_s;
    return present(anchor, openTitle(u"券包"_s, row), panel);
}

}  // namespace xianyue::marketing
