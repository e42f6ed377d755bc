/*
 * Assembles a showcase window of the client widgets, filled with sample travel-order data. It
 * holds a side menu, a top bar, statistic cards, a filterable order table with paging, a
 * FormBuilder payment form, buttons and tags, an operating report and pictured dialog states.
 * createGalleryWindow builds everything once from the helpers in the anonymous namespace. States
 * that only exist inside a window are built in separate off-screen windows, grabbed into pixmaps
 * and shown as labels. scrollTableForReview runs afterwards on the built window to scroll its two
 * tables sideways.
 */
#include "client/ui/gallery/gallery_page.h"

#include <QApplication>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSvgWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "assets/asset_paths.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/drawer.h"
#include "client/ui/form_builder.h"
#include "client/ui/icons.h"
#include "client/ui/inputs.h"
#include "client/ui/loading_overlay.h"
#include "client/ui/page_header.h"
#include "client/ui/pagination.h"
#include "client/ui/remote_select.h"
#include "client/ui/search_box.h"
#include "client/ui/select_field.h"
#include "client/ui/select_inputs.h"
#include "client/ui/stat_card.h"
#include "client/ui/style.h"
#include "client/ui/switch_input.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

namespace xianyue::ui::gallery {

namespace {

// Sample names, routes and stores shared by the table rows, the customer search and the small page
// pictures. Rows pick from them by index modulo the list size.
const QStringList customerNames = {QStringLiteral("林晓岚"), QStringLiteral("周子墨"),
                                   QStringLiteral("陈若溪"), QStringLiteral("王思远"),
                                   QStringLiteral("赵一鸣"), QStringLiteral("孙雅静"),
                                   QStringLiteral("吴晨光"), QStringLiteral("郑可欣"),
                                   QStringLiteral("冯嘉树"), QStringLiteral("许云舟")};
const QStringList routes = {
    QStringLiteral("云南大理丽江双飞6日游"), QStringLiteral("桂林阳朔漓江精华4日游"),
    QStringLiteral("西安兵马俑古城3日游"), QStringLiteral("三亚亲子海岛5日游"),
    QStringLiteral("九寨沟黄龙深度7日游")};
const QStringList stores = {QStringLiteral("总店"), QStringLiteral("城东门店"),
                            QStringLiteral("滨江门店")};

// Every panel in the gallery is such a frame, with the card property set to true. Callers add its
// layout.
QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setProperty("card", true);
    return frame;
}

// The object names sectionTitle and hint are the only thing that sets these labels apart from
// plain ones.
QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sectionTitle"));
    return label;
}

QLabel* hint(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("hint"));
    return label;
}

// Twelve order columns, each with a key, a heading, an alignment and a width, and four of them
// with a trailing true. The last column, actions, gets an empty cell in every row.
QList<TableColumn> orderColumns() {
    return {
        {QStringLiteral("customer"), QStringLiteral("客户"), Qt::AlignLeft, 150, true},
        {QStringLiteral("order_no"), QStringLiteral("订单号"), Qt::AlignLeft, 150, true},
        {QStringLiteral("route"), QStringLiteral("线路名称"), Qt::AlignLeft, 220},
        {QStringLiteral("store"), QStringLiteral("门店"), Qt::AlignLeft, 100},
        {QStringLiteral("travel_date"), QStringLiteral("出行日期"), Qt::AlignLeft, 110, true},
        {QStringLiteral("people"), QStringLiteral("人数"), Qt::AlignRight, 70},
        {QStringLiteral("amount"), QStringLiteral("订单金额"), Qt::AlignRight, 120, true},
        {QStringLiteral("paid"), QStringLiteral("已收款"), Qt::AlignRight, 120},
        {QStringLiteral("status"), QStringLiteral("订单状态"), Qt::AlignLeft, 100},
        {QStringLiteral("owner"), QStringLiteral("负责人"), Qt::AlignLeft, 90},
        {QStringLiteral("created"), QStringLiteral("创建时间"), Qt::AlignLeft, 160},
        {QStringLiteral("actions"), QStringLiteral("操作"), Qt::AlignLeft, 170},
    };
}

// Every value is derived from the row index alone, so the same rows appear on every run.
QList<TableRow> orderRows(int count) {
    // Statuses and tones are indexed by the same i, so each status always appears with the tone at
    // its position.
    static const QStringList statuses = {QStringLiteral("已确认"), QStringLiteral("待确认"),
                                         QStringLiteral("已出行"), QStringLiteral("VIP 定制"),
                                         QStringLiteral("已取消")};
    static const QStringList tones = {QStringLiteral("success"), QStringLiteral("warn"),
                                      QStringLiteral("info"), QStringLiteral("vip"),
                                      QStringLiteral("danger")};
    QList<TableRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Amounts stay between 3680 and 12679, and row 1 gives 3680 + 137 = 3817. Every third row,
        // starting at row 0, is fully paid, while the others show half rounded down, so row 1
        // shows 1908.
        const int amount = 3680 + (i * 137) % 9000;
        const int paid = i % 3 == 0 ? amount : amount / 2;
        TableRow row;
        // Row ids count up from a fixed base, and the id also fills the order-number cell.
        row.id = QStringLiteral("ORD%1").arg(20240600 + i);
        row.cells = {
            {customerNames[i % customerNames.size()],
             QStringLiteral("138****%1").arg(1000 + (i * 37) % 9000, 4, 10, QLatin1Char('0')),
             {}},
            {row.id, {}, {}},
            {routes[i % routes.size()], {}, {}},
            {stores[i % stores.size()], {}, {}},
            {QStringLiteral("2024-%1-%2")
                 .arg(7 + i % 3, 2, 10, QLatin1Char('0'))
                 .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
             {},
             {}},
            {QStringLiteral("%1人").arg(1 + i % 6), {}, {}},
            {QStringLiteral("￥%L1.00").arg(amount), {}, {}},
            {QStringLiteral("￥%L1.00").arg(paid), {}, {}},
            {statuses[i % statuses.size()], {}, tones[i % tones.size()]},
            {i % 2 ? QStringLiteral("李顾问") : QStringLiteral("何经理"), {}, {}},
            {QStringLiteral("2024-06-%1 10:%2:08")
                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                 .arg(i % 60, 2, 10, QLatin1Char('0')),
             {},
             {}},
            {QString(), {}, {}},
        };
        // Every fifth row, starting at index 4, offers only the detail action. Rows 1, 6, 11 and
        // so on keep all actions but have refund disabled.
        if (i % 5 == 4) {
            row.offersAllActions = false;
            row.actionKeys = {QStringLiteral("detail")};
        }
        if (i % 5 == 1)
            row.disabledActions = {QStringLiteral("refund")};
        rows.append(row);
    }
    return rows;
}

// The gallery's remote search: a ready answer from a local list, paged like the service would.
QCoro::Task<RemotePage> searchCustomers(QString keyword, int page, int pageSize) {
    // Matches by substring on the display name, and an empty keyword matches every customer. Each
    // match gets the value c followed by its index in customerNames.
    QList<SelectOption> matches;
    for (int i = 0; i < customerNames.size(); ++i) {
        if (keyword.isEmpty() || customerNames[i].contains(keyword))
            matches.append({customerNames[i], QStringLiteral("c%1").arg(i)});
    }
    RemotePage answer;
    answer.total = int(matches.size());
    // Pages count from 1, so page 2 with size 4 gives matches 4 to 7. A page past the end gives an
    // empty list, while total still counts every match.
    answer.options = matches.mid((page - 1) * pageSize, pageSize);
    co_return answer;
}

// A menu fixed at 216 pixels wide: a logo and title row, then each section label followed by its
// checkable item buttons, and a closing stretch that pushes them to the top.
QWidget* sideBar(QWidget* parent) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("sideBar"));
    bar->setFixedWidth(216);
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(12, 16, 12, 16);
    layout->setSpacing(4);

    auto* brand = new QHBoxLayout();
    brand->setContentsMargins(6, 0, 0, 12);
    brand->setSpacing(10);
    auto* logo = new QSvgWidget(assets::logoPath(), bar);
    logo->setFixedSize(32, 32);
    brand->addWidget(logo);
    auto* title = new QLabel(QStringLiteral("弦岳智能管理系统"), bar);
    title->setObjectName(QStringLiteral("sideBarTitle"));
    brand->addWidget(title, 1);
    layout->addLayout(brand);

    // Each section pairs a heading with items given as an icon name and a text.
    const QList<std::pair<QString, QList<std::pair<QString, QString>>>> sections = {
        {QStringLiteral("工作台"),
         {{QStringLiteral("layout-dashboard"), QStringLiteral("工作台")}}},
        {QStringLiteral("客户中心"),
         {{QStringLiteral("users"), QStringLiteral("客户列表")},
          {QStringLiteral("crown"), QStringLiteral("优品客户")}}},
        {QStringLiteral("订单中心"),
         {{QStringLiteral("file-text"), QStringLiteral("订单管理")},
          {QStringLiteral("trending-up"), QStringLiteral("经营报表")}}},
        {QStringLiteral("旅游产品"),
         {{QStringLiteral("plane"), QStringLiteral("线路产品")},
          {QStringLiteral("map"), QStringLiteral("团期计划")}}},
        {QStringLiteral("财务中心"), {{QStringLiteral("wallet"), QStringLiteral("财务总览")}}},
        {QStringLiteral("企业管理"),
         {{QStringLiteral("building-2"), QStringLiteral("门店管理")},
          {QStringLiteral("settings"), QStringLiteral("企业设置")}}},
    };
    for (const auto& [section, items] : sections) {
        auto* label = new QLabel(section, bar);
        label->setObjectName(QStringLiteral("sideBarSection"));
        layout->addWidget(label);
        for (const auto& [iconName, text] : items) {
            auto* item = new QPushButton(text, bar);
            item->setCheckable(true);
            // Only the order-management item starts checked, matching the breadcrumb in the top
            // bar. The icon colour is chosen once from that initial checked state.
            item->setChecked(text == u"订单管理");
            item->setIcon(icon(iconName, QColor(item->isChecked() ? 0xffffff : 0xc7d2e6)));
            item->setIconSize(QSize(16, 16));
            item->setAccessibleName(text);
            layout->addWidget(item);
        }
    }
    layout->addStretch(1);
    return bar;
}

// A bar fixed at 56 pixels high: a breadcrumb on the left, then, past a stretch, a notification
// icon button and the signed-in user text.
QWidget* topBar(QWidget* parent) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setFixedHeight(56);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(12);
    layout->addWidget(hint(QStringLiteral("订单中心 / 订单管理"), bar));
    layout->addStretch(1);
    auto* bell = new QToolButton(bar);
    bell->setProperty("variant", QStringLiteral("icon"));
    bell->setIcon(icon(u"bell"));
    bell->setIconSize(QSize(18, 18));
    bell->setAccessibleName(QStringLiteral("消息通知"));
    layout->addWidget(bell);
    auto* user = new QLabel(QStringLiteral("何经理 · 城东门店"), bar);
    layout->addWidget(user);
    return bar;
}

// Five statistic cards of equal stretch, each with fixed sample texts and a tone.
QWidget* statCards(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    const struct {
        const char16_t* label;
        const char16_t* value;
        const char16_t* footLabel;
        const char16_t* footValue;
        Tone tone;
    } cards[] = {
        {u"本月订单", u"1,286", u"较上月", u"+12.4%", Tone::Success},
        {u"待确认订单", u"48", u"今日新增", u"9 单", Tone::Info},
        {u"待收款金额", u"￥236,480.00", u"逾期", u"6 单", Tone::Warn},
        {u"VIP 客户", u"312", u"本月新增", u"27 位", Tone::Vip},
        {u"退款申请", u"5", u"待处理", u"2 笔", Tone::Danger},
    };
    for (const auto& c : cards) {
        auto* stat = new StatCard(row);
        // The UTF-16 literals become QStrings only here, which keeps the table a plain constant
        // array.
        stat->setContent(QString::fromUtf16(c.label), QString::fromUtf16(c.value),
                         QString::fromUtf16(c.footLabel), QString::fromUtf16(c.footValue));
        stat->setTone(c.tone);
        layout->addWidget(stat, 1);
    }
    return row;
}

// The main list panel: status tabs with reset and export buttons, a row of filters showing each
// select kind in a preset state, a selection heading, the order table and the pager.
QWidget* listCard(QWidget* parent) {
    auto* frame = card(parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(12);

    auto* tabRow = new QHBoxLayout();
    auto* tabs = new ValueTabs(frame);
    tabs->setTabs({{QStringLiteral("全部订单"), QStringLiteral("all")},
                   {QStringLiteral("待确认"), QStringLiteral("pending")},
                   {QStringLiteral("已确认"), QStringLiteral("confirmed")},
                   {QStringLiteral("已取消"), QStringLiteral("cancelled")}});
    tabs->setAccessibleName(QStringLiteral("订单状态"));
    tabRow->addWidget(tabs);
    tabRow->addStretch(1);
    auto* reset = new QPushButton(QStringLiteral("重置筛选"), frame);
    reset->setIcon(icon(u"refresh-cw"));
    reset->setIconSize(QSize(14, 14));
    tabRow->addWidget(reset);
    auto* exportButton = new QPushButton(QStringLiteral("导出数据"), frame);
    exportButton->setIcon(icon(u"download"));
    exportButton->setIconSize(QSize(14, 14));
    tabRow->addWidget(exportButton);
    layout->addLayout(tabRow);

    auto* filters = new QHBoxLayout();
    filters->setSpacing(12);
    auto* search = new SearchBox(frame);
    search->setPlaceholderText(QStringLiteral("搜索客户、订单号或线路"));
    search->setAccessibleName(QStringLiteral("关键字"));
    search->setMinimumWidth(220);
    filters->addWidget(search, 2);
    auto* status = new SelectInput(frame);
    status->setAccessibleName(QStringLiteral("订单状态"));
    status->setPlaceholder(QStringLiteral("全部状态"));
    status->setOptions({{QStringLiteral("全部状态"), QStringLiteral("all")},
                        {QStringLiteral("待确认"), QStringLiteral("pending")},
                        {QStringLiteral("已确认"), QStringLiteral("confirmed")}});
    filters->addWidget(status, 1);
    auto* range = new DateRangeInput(frame);
    range->setRange(QStringLiteral("2024-07-01"), QStringLiteral("2024-07-31"));
    filters->addWidget(range, 2);
    auto* tags = new MultiSelectInput(frame);
    tags->setAccessibleName(QStringLiteral("客户标签"));
    tags->setPlaceholder(QStringLiteral("客户标签"));
    tags->setOptions({{QStringLiteral("亲子"), QStringLiteral("family")},
                      {QStringLiteral("高端定制"), QStringLiteral("luxury")},
                      {QStringLiteral("老年团"), QStringLiteral("senior")}});
    // Two tags start chosen, so the control shows its selected state.
    tags->setValues({QStringLiteral("family"), QStringLiteral("luxury")});
    filters->addWidget(tags, 1);
    auto* customer = new RemoteSelect(frame);
    customer->setAccessibleName(QStringLiteral("客户"));
    customer->setPlaceholder(QStringLiteral("搜索客户"));
    // The customer select searches the local list through searchCustomers. It starts with the
    // first customer, whose value c0 matches what the search returns for index 0.
    customer->setFetch(&searchCustomers);
    customer->setSelectedOptions({{QStringLiteral("林晓岚"), QStringLiteral("c0")}});
    filters->addWidget(customer, 1);
    auto* source = new SelectInput(frame);
    source->setAccessibleName(QStringLiteral("客户来源"));
    // This select lets the user type a source that is not listed. Its option labels and values are
    // the same text.
    source->setAllowCreate(true);
    source->setPlaceholder(QStringLiteral("客户来源"));
    source->setOptions({{QStringLiteral("门店到访"), QStringLiteral("门店到访")},
                        {QStringLiteral("老客推荐"), QStringLiteral("老客推荐")}});
    filters->addWidget(source, 1);
    layout->addLayout(filters);

    auto* heading = new QHBoxLayout();
    heading->addWidget(sectionTitle(QStringLiteral("订单明细"), frame));
    heading->addStretch(1);
    auto* selected = new QLabel(frame);
    heading->addWidget(selected);
    auto* batch = new QPushButton(QStringLiteral("批量操作"), frame);
    heading->addWidget(batch);
    layout->addLayout(heading);

    auto* model = new TableRowsModel(frame);
    model->setColumns(orderColumns());
    // The model holds 200 generated rows before the table gets it, and applyColumnLayout receives
    // the model's columns after the model is set.
    model->setRows(orderRows(200));
    auto* table = new DataTable(frame);
    table->setObjectName(QStringLiteral("galleryTable"));
    table->setAccessibleName(QStringLiteral("订单明细"));
    table->setSelectable(true);
    table->setModel(model);
    applyColumnLayout(*table, model->columns());
    table->setRowActions({{QStringLiteral("detail"), QStringLiteral("详情")},
                          {QStringLiteral("edit"), QStringLiteral("编辑")},
                          {QStringLiteral("refund"), QStringLiteral("退款")},
                          {QStringLiteral("delete"), QStringLiteral("删除"), true}});
    // Column 6 is the amount column, which is shown sorted in descending order.
    table->setSortIndicator(6, Qt::DescendingOrder);
    table->setMinimumHeight(420);
    // Rows 1 and 2 start selected, so the heading first reports two selected rows and the batch
    // button shows.
    table->setRowSelected(1, true);
    table->setRowSelected(2, true);
    layout->addWidget(table);

    auto* pager = new DesktopPagination(frame);
    pager->setState(5, 10, 1286);
    layout->addWidget(pager);

    // Shows the selected count and the batch button only while at least one row is selected. It is
    // also called once directly, because the two rows above were selected before the connection
    // existed.
    const auto showSelection = [table, selected, batch] {
        const auto count = table->selectedRows().size();
        selected->setText(QStringLiteral("已选择 %1 条").arg(count));
        selected->setVisible(count > 0);
        batch->setVisible(count > 0);
    };
    QObject::connect(table, &DataTable::selectedRowsChanged, frame, showSelection);
    showSelection();
    return frame;
}

// Sample payment form. With two columns, FormBuilder puts amount and date in row 0, payment method
// and ticket in row 1, bank and arrival time in row 2, tags and notify in row 3, and password and
// voucher in row 4. The tourist pairs and the remark then each take a full row.
QList<FormFieldDescription> sampleFormFields() {
    QList<FormFieldDescription> fields;
    FormFieldDescription amount;
    amount.key = QStringLiteral("amount");
    amount.label = QStringLiteral("金额");
    amount.type = FieldType::Number;
    // A minimum of 0 keeps the amount non-negative. As a number field, it never fails the required
    // check.
    amount.min = 0;
    amount.precision = 2;
    amount.value = 5980.0;
    amount.required = true;
    fields.append(amount);

    FormFieldDescription date;
    date.key = QStringLiteral("record_date");
    date.label = QStringLiteral("日期");
    date.type = FieldType::Date;
    date.value = QStringLiteral("2024-07-18");
    fields.append(date);

    FormFieldDescription method;
    method.key = QStringLiteral("payment_method");
    method.label = QStringLiteral("支付方式");
    method.type = FieldType::Select;
    method.required = true;
    for (const QString& m : {QStringLiteral("现金"), QStringLiteral("微信"),
                             QStringLiteral("支付宝"), QStringLiteral("转账")})
        method.options.append({m, m});
    // The method starts at the transfer option, so the bank field below starts visible.
    method.value = QStringLiteral("转账");
    fields.append(method);

    FormFieldDescription ticket;
    ticket.key = QStringLiteral("ticket_no");
    ticket.label = QStringLiteral("票号/流水号");
    ticket.placeholder = QStringLiteral("请输入票号或流水号");
    // A required text field with no initial value. formCard sets its error directly, so the error
    // state shows.
    ticket.required = true;
    fields.append(ticket);

    FormFieldDescription bank;
    bank.key = QStringLiteral("bank");
    bank.label = QStringLiteral("转账银行");
    bank.type = FieldType::Select;
    bank.allowCreate = true;
    bank.options = {{QStringLiteral("招商银行"), QStringLiteral("招商银行")},
                    {QStringLiteral("工商银行"), QStringLiteral("工商银行")}};
    // The bank field shows only while the payment method's value equals this text. Choosing
    // another method hides it, and the arrival time moves up into its cell.
    bank.visibleWhen = VisibleWhen{QStringLiteral("payment_method"), QStringLiteral("转账")};
    fields.append(bank);

    FormFieldDescription time;
    time.key = QStringLiteral("time");
    time.label = QStringLiteral("到账时间");
    time.type = FieldType::Time;
    time.value = QStringLiteral("14:30");
    fields.append(time);

    FormFieldDescription tags;
    tags.key = QStringLiteral("tags");
    tags.label = QStringLiteral("标签");
    tags.type = FieldType::MultiSelect;
    tags.options = {{QStringLiteral("定金"), QStringLiteral("deposit")},
                    {QStringLiteral("尾款"), QStringLiteral("balance")},
                    {QStringLiteral("团费"), QStringLiteral("fee")}};
    // The values are the option keys, not their labels.
    tags.value = QStringList{QStringLiteral("deposit"), QStringLiteral("fee")};
    fields.append(tags);

    FormFieldDescription notify;
    notify.key = QStringLiteral("notify");
    notify.label = QStringLiteral("短信通知");
    notify.type = FieldType::Switch;
    notify.value = true;
    fields.append(notify);

    FormFieldDescription password;
    password.key = QStringLiteral("password");
    password.label = QStringLiteral("复核密码");
    password.type = FieldType::Password;
    password.placeholder = QStringLiteral("请输入复核密码");
    fields.append(password);

    FormFieldDescription avatar;
    avatar.key = QStringLiteral("voucher");
    avatar.label = QStringLiteral("收款凭证");
    avatar.type = FieldType::Image;
    // An image field with no value, so it starts empty.
    fields.append(avatar);

    FormFieldDescription tourists;
    tourists.key = QStringLiteral("tourists");
    tourists.label = QStringLiteral("游客信息");
    tourists.type = FieldType::CustomFields;
    tourists.pairTexts = {QStringLiteral("游客姓名"), QStringLiteral("游客资料"),
                          QStringLiteral("请输入游客姓名"),
                          QStringLiteral("手机号 / 证件号 / 类型"), QStringLiteral("新增游客")};
    // The initial pairs are maps with name and value keys, the shape that defaultFieldValue passes
    // through NameValueEditor.
    tourists.value = QVariantList{
        QVariantMap{{QStringLiteral("name"), QStringLiteral("林晓岚")},
                    {QStringLiteral("value"), QStringLiteral("138****2210 / 身份证 / 成人")}},
        QVariantMap{{QStringLiteral("name"), QStringLiteral("林小舟")},
                    {QStringLiteral("value"), QStringLiteral("— / 户口本 / 儿童")}}};
    fields.append(tourists);

    FormFieldDescription remark;
    remark.key = QStringLiteral("remark");
    remark.label = QStringLiteral("备注");
    remark.type = FieldType::Textarea;
    // Three rows instead of the default four. As a textarea, the field spans the full width.
    remark.rows = 3;
    remark.placeholder = QStringLiteral("请输入备注");
    fields.append(remark);
    return fields;
}

QWidget* formCard(QWidget* parent) {
    auto* frame = card(parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(sectionTitle(QStringLiteral("新增收款"), frame));
    auto* form = new FormBuilder(frame);
    form->setFields(sampleFormFields());
    // Sets the error directly rather than through validateRequired, so focus does not move into
    // the form.
    form->setError(QStringLiteral("ticket_no"), QStringLiteral("请输入票号/流水号"));
    layout->addWidget(form);
    auto* footer = new QHBoxLayout();
    footer->addStretch(1);
    footer->addWidget(new QPushButton(QStringLiteral("取消"), frame));
    auto* submit = new QPushButton(QStringLiteral("提交"), frame);
    submit->setProperty("variant", QStringLiteral("primary"));
    footer->addWidget(submit);
    layout->addLayout(footer);
    layout->addStretch(1);
    return frame;
}

// Renders an in-window state (a dialog, toasts, a loading cover) in a small window of its own
// and returns the picture, so the gallery can show it beside everything else.
QPixmap snapshot(QWidget* window) {
    // WA_DontShowOnScreen lets the window be shown and laid out without appearing on screen. The
    // three rounds of event processing let posted events run before the grab.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QPixmap picture = window->grab();
    // The window is closed and deleted later, so callers must not use it after this returns.
    window->close();
    window->deleteLater();
    return picture;
}

// Builds an unparented page window of the given size with the same object name and styled
// background as the gallery window, plus a page header. Unless withList is false, it also gets a
// card listing four name and route lines. The caller owns it until snapshot deletes it.
QWidget* fakePage(const QSize& size, bool withList = true) {
    auto* window = new QWidget();
    window->setObjectName(QStringLiteral("appRoot"));
    window->setAttribute(Qt::WA_StyledBackground);
    window->resize(size);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(new DesktopPageHeader(
        QStringLiteral("客户列表"), QStringLiteral("客户中心 · 统一管理线索与会员"), window));
    if (!withList)
        return window;
    auto* body = card(window);
    auto* bodyLayout = new QVBoxLayout(body);
    for (int i = 0; i < 4; ++i)
        bodyLayout->addWidget(hint(customerNames[i] + QStringLiteral(" · ") + routes[i], body));
    layout->addWidget(body, 1);
    return window;
}

QLabel* pictureLabel(const QPixmap& picture, const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(picture);
    label->setAccessibleName(name);
    // The label is sized by the pixmap's device-independent size, so a high-density picture shows
    // at its logical size rather than its pixel count.
    label->setFixedSize(picture.deviceIndependentSize().toSize());
    return label;
}

// Four pictures in a two-by-two grid: the confirm box and toasts on top, the drawer and the
// empty-plus-loading page below. Each page is built, given its in-window state, then handed to
// snapshot, which deletes it.
QWidget* snapshotsCard(QWidget* parent) {
    auto* frame = card(parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(sectionTitle(QStringLiteral("对话框、提示与加载"), frame));

    auto* grid = new QGridLayout();
    grid->setSpacing(16);

    {
        QWidget* page = fakePage(QSize(520, 300));
        // The confirm box is opened on the page before the grab, so it appears in the picture.
        ConfirmBox::open(page, {QStringLiteral("确认删除订单"),
                                QStringLiteral("删除后订单及其收款记录将无法恢复，是否继续？"),
                                QStringLiteral("确认删除"), QStringLiteral("取消"), true});
        grid->addWidget(pictureLabel(snapshot(page), QStringLiteral("确认框示例"), frame), 0, 0);
    }
    {
        QWidget* page = fakePage(QSize(520, 300));
        // All four toast kinds, plus a repeated error message, are shown on one page.
        showToast(page, ToastKind::Success, QStringLiteral("订单创建成功"));
        showToast(page, ToastKind::Info, QStringLiteral("团期列表已加载"));
        showToast(page, ToastKind::Warning, QStringLiteral("当前账号暂无导出订单权限"));
        showToast(page, ToastKind::Error, QStringLiteral("加载客户数据失败"));
        showToast(page, ToastKind::Error, QStringLiteral("加载客户数据失败"));
        grid->addWidget(pictureLabel(snapshot(page), QStringLiteral("提示示例"), frame), 0, 1);
    }
    {
        QWidget* page = fakePage(QSize(520, 460));
        auto* drawer = new Drawer(page, QStringLiteral("编辑客户"));
        drawer->setSubtitle(QStringLiteral("客户资料保存后会同步到订单与公海。"));
        // The form is created without a parent and handed to the drawer as its body.
        auto* form = new FormBuilder();
        QList<FormFieldDescription> fields;
        FormFieldDescription name;
        name.key = QStringLiteral("name");
        name.label = QStringLiteral("客户姓名");
        name.required = true;
        name.value = QStringLiteral("周子墨");
        fields.append(name);
        FormFieldDescription phone;
        phone.key = QStringLiteral("phone");
        phone.label = QStringLiteral("手机号");
        phone.value = QStringLiteral("13800002210");
        fields.append(phone);
        FormFieldDescription level;
        level.key = QStringLiteral("level");
        level.label = QStringLiteral("客户等级");
        level.type = FieldType::Select;
        level.options = {{QStringLiteral("普通"), QStringLiteral("normal")},
                         {QStringLiteral("VIP"), QStringLiteral("vip")}};
        level.value = QStringLiteral("vip");
        fields.append(level);
        FormFieldDescription birthday;
        birthday.key = QStringLiteral("birthday");
        birthday.label = QStringLiteral("生日");
        birthday.type = FieldType::Date;
        fields.append(birthday);
        form->setFields(fields);
        drawer->setBody(form);
        drawer->addFooterButton(QStringLiteral("取消"));
        drawer->addFooterButton(QStringLiteral("保存"), QStringLiteral("primary"));
        // The card width is set before the drawer opens.
        drawer->setCardWidth(460);
        drawer->open();
        grid->addWidget(pictureLabel(snapshot(page), QStringLiteral("抽屉示例"), frame), 1, 0);
    }
    {
        QWidget* page = fakePage(QSize(520, 460), false);
        auto* model = new TableRowsModel(page);
        // The first three order columns and no rows, so the table shows its empty text.
        QList<TableColumn> columns = orderColumns().mid(0, 3);
        model->setColumns(columns);
        auto* table = new DataTable(page);
        table->setAccessibleName(QStringLiteral("空表格"));
        table->setModel(model);
        table->setEmptyText(QStringLiteral("没有符合条件的记录"));
        table->setMinimumHeight(150);
        page->layout()->addWidget(table);
        auto* busy = new QFrame(page);
        busy->setProperty("card", true);
        busy->setMinimumHeight(120);
        auto* busyLayout = new QVBoxLayout(busy);
        busyLayout->addWidget(hint(QStringLiteral("正在同步团期与名额…"), busy));
        page->layout()->addWidget(busy);
        // The overlay is a child of the busy frame, so it covers only that frame.
        auto* overlay = new LoadingOverlay(busy);
        overlay->setActive(true);
        grid->addWidget(pictureLabel(snapshot(page), QStringLiteral("空状态与加载示例"), frame), 1,
                        1);
    }
    layout->addLayout(grid);
    return frame;
}

// The open drop-down of a remote (or a local multiple-choice) select, pictured.
QWidget* popupSnapshot(QWidget* parent, bool remote) {
    // The host and its select are shown off-screen before the popup opens, and only the popup is
    // grabbed.
    auto* host = new QWidget();
    host->setObjectName(QStringLiteral("appRoot"));
    host->setAttribute(Qt::WA_StyledBackground);
    host->resize(280, 60);
    auto* hostLayout = new QVBoxLayout(host);
    OptionPopup* popup = nullptr;
    if (remote) {
        auto* select = new RemoteSelect(host);
        select->setAccessibleName(QStringLiteral("客户"));
        // A page size of 4 against ten names, so the first page from searchCustomers holds four
        // options.
        select->setPageSize(4);
        select->setFetch(&searchCustomers);
        // c1 is the value searchCustomers gives the second name, so that option shows as chosen.
        select->setSelectedOptions({{customerNames[1], QStringLiteral("c1")}});
        hostLayout->addWidget(select);
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->show();
        select->openPopup();
        popup = select->popup();
    } else {
        auto* select = new MultiSelectInput(host);
        select->setAccessibleName(QStringLiteral("出行偏好"));
        select->setOptions({{QStringLiteral("亲子"), QStringLiteral("family")},
                            {QStringLiteral("海岛"), QStringLiteral("island")},
                            {QStringLiteral("徒步"), QStringLiteral("hiking")},
                            {QStringLiteral("美食"), QStringLiteral("food")}});
        select->setValues({QStringLiteral("island"), QStringLiteral("food")});
        hostLayout->addWidget(select);
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->show();
        select->openPopup();
        popup = select->popup();
    }
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QPixmap picture = popup->grab();
    // The popup is hidden before the host closes. The host is deleted later, and the returned
    // label holds only the picture.
    popup->hide();
    host->close();
    host->deleteLater();
    return pictureLabel(
        picture, remote ? QStringLiteral("远程搜索下拉示例") : QStringLiteral("多选下拉示例"),
        parent);
}

// Shows buttons in each variant, status tags in every tone, two switches, a number and a time
// input, and then both drop-down pictures.
QWidget* partsCard(QWidget* parent) {
    auto* frame = card(parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(sectionTitle(QStringLiteral("按钮、标签与开关"), frame));

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(theme::spacing);
    // These buttons differ only in their variant property or their enabled state.
    auto* primary = new QPushButton(QStringLiteral("新增订单"), frame);
    primary->setProperty("variant", QStringLiteral("primary"));
    primary->setIcon(icon(u"plus", Qt::white));
    primary->setIconSize(QSize(14, 14));
    buttons->addWidget(primary);
    buttons->addWidget(new QPushButton(QStringLiteral("导入客户"), frame));
    auto* danger = new QPushButton(QStringLiteral("删除"), frame);
    danger->setProperty("variant", QStringLiteral("danger"));
    buttons->addWidget(danger);
    auto* text = new QPushButton(QStringLiteral("查看详情"), frame);
    text->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(text);
    auto* disabled = new QPushButton(QStringLiteral("已锁定"), frame);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* tagRow = new QHBoxLayout();
    tagRow->setSpacing(theme::spacing);
    const std::pair<const char16_t*, Tone> tags[] = {
        {u"已确认全款", Tone::Success}, {u"处理中", Tone::Info},
        {u"未确认全款", Tone::Warn},    {u"VIP", Tone::Vip},
        {u"已驳回", Tone::Danger},      {u"草稿", Tone::Neutral}};
    for (const auto& [label, tone] : tags)
        tagRow->addWidget(new StatusTag(QString::fromUtf16(label), tone, frame));
    tagRow->addStretch(1);
    layout->addLayout(tagRow);

    auto* switches = new QHBoxLayout();
    switches->setSpacing(24);
    auto* on = new SwitchInput(frame);
    on->setStateTexts(QStringLiteral("启用"), QStringLiteral("停用"));
    // One switch is on and one off, both with the same state texts, so both states appear.
    on->setChecked(true);
    on->setAccessibleName(QStringLiteral("账号状态"));
    switches->addWidget(on);
    auto* off = new SwitchInput(frame);
    off->setStateTexts(QStringLiteral("启用"), QStringLiteral("停用"));
    off->setAccessibleName(QStringLiteral("短信提醒"));
    switches->addWidget(off);
    auto* number = new NumberInput(frame);
    number->setAccessibleName(QStringLiteral("名额"));
    number->setValue(36);
    number->setMaximumWidth(140);
    switches->addWidget(number);
    auto* time = new TimeInput(frame);
    time->setAccessibleName(QStringLiteral("集合时间"));
    time->setMaximumWidth(140);
    switches->addWidget(time);
    switches->addStretch(1);
    layout->addLayout(switches);

    layout->addWidget(sectionTitle(QStringLiteral("下拉选择"), frame));
    auto* popups = new QHBoxLayout();
    popups->setSpacing(16);
    popups->addWidget(popupSnapshot(frame, true), 0, Qt::AlignTop);
    popups->addWidget(popupSnapshot(frame, false), 0, Qt::AlignTop);
    popups->addStretch(1);
    layout->addLayout(popups);
    layout->addStretch(1);
    return frame;
}

// Eight report columns with their widths. Unlike orderColumns, none of them carries the trailing
// true.
QList<TableColumn> reportColumns() {
    return {
        {QStringLiteral("date"), QStringLiteral("日期"), Qt::AlignLeft, 118},
        {QStringLiteral("order_no"), QStringLiteral("订单号"), Qt::AlignLeft, 130},
        {QStringLiteral("customer"), QStringLiteral("客户"), Qt::AlignLeft, 100},
        {QStringLiteral("route"), QStringLiteral("线路名称"), Qt::AlignLeft, 200},
        {QStringLiteral("receivable"), QStringLiteral("应收"), Qt::AlignRight, 110},
        {QStringLiteral("received"), QStringLiteral("已收"), Qt::AlignRight, 110},
        {QStringLiteral("operator"), QStringLiteral("操作"), Qt::AlignLeft, 100},
        {QStringLiteral("settlement"), QStringLiteral("结算状态"), Qt::AlignLeft, 110},
    };
}

// The operating report: its "操作" column is the operator's name and stays a normal column;
// the settlement status is pinned right by the table itself.
QWidget* reportCard(QWidget* parent) {
    auto* frame = card(parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(sectionTitle(QStringLiteral("经营报表"), frame));
    auto* model = new TableRowsModel(frame);
    model->setColumns(reportColumns());
    QList<TableRow> rows;
    for (int i = 0; i < 6; ++i) {
        TableRow row;
        // Rows 1 and 4 are unsettled, showing 2000 received and a warn tone. The other rows show
        // the full receivable as received, with a success tone.
        const bool settled = i % 3 != 1;
        row.cells = {{QStringLiteral("2024-07-%1").arg(10 + i), {}, {}},
                     {QStringLiteral("ORD%1").arg(20240710 + i), {}, {}},
                     {customerNames[(i + 3) % customerNames.size()], {}, {}},
                     {routes[i % routes.size()], {}, {}},
                     {QStringLiteral("￥%L1.00").arg(4200 + i * 310), {}, {}},
                     {QStringLiteral("￥%L1.00").arg(settled ? 4200 + i * 310 : 2000), {}, {}},
                     {i % 2 ? QStringLiteral("李顾问") : QStringLiteral("何经理"), {}, {}},
                     {settled ? QStringLiteral("已结算") : QStringLiteral("待结算"),
                      {},
                      settled ? QStringLiteral("success") : QStringLiteral("warn")}};
        rows.append(row);
    }
    model->setRows(rows);
    auto* table = new DataTable(frame);
    table->setObjectName(QStringLiteral("reportTable"));
    table->setAccessibleName(QStringLiteral("经营报表明细"));
    table->setActionColumnsPinned(false);
    // The right pin is declared by the column's heading text.
    table->setDeclaredRightPins({QStringLiteral("结算状态")});
    table->setModel(model);
    applyColumnLayout(*table, model->columns());
    // The height is the header plus exactly six rows and 16 pixels, sized to the six rows built
    // above.
    table->setFixedHeight(theme::headerHeight + 6 * theme::rowHeight + 16);
    layout->addWidget(table);
    return frame;
}

}  // namespace

// Returns an unparented top-level window that the caller owns. The side menu sits on the left. On
// the right, a top bar sits over the content column: header, stat cards and list, then the form
// beside the parts and report cards, and the snapshots at the bottom.
QWidget* createGalleryWindow() {
    auto* window = new QWidget();
    window->setObjectName(QStringLiteral("appRoot"));
    window->setAttribute(Qt::WA_StyledBackground);
    window->setWindowTitle(QStringLiteral("弦岳智能管理系统 · 组件一览"));
    auto* outer = new QHBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(sideBar(window));

    auto* main = new QWidget(window);
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(topBar(main));

    auto* content = new QWidget(main);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(16);
    auto* header = new DesktopPageHeader(
        QStringLiteral("订单管理"), QStringLiteral("订单中心 · 统一管理旅游订单、收款、退款与结算"),
        content);
    header->addAction(QStringLiteral("导出数据"), QString(), QStringLiteral("download"));
    header->addAction(QStringLiteral("新增订单"), QStringLiteral("primary"),
                      QStringLiteral("plus"));
    layout->addWidget(header);
    layout->addWidget(statCards(content));
    layout->addWidget(listCard(content));

    auto* lower = new QHBoxLayout();
    lower->setSpacing(16);
    // The form and the right column share the row width in the ratio 5 to 6.
    lower->addWidget(formCard(content), 5);
    auto* right = new QVBoxLayout();
    right->setSpacing(16);
    right->addWidget(partsCard(content));
    right->addWidget(reportCard(content));
    lower->addLayout(right, 6);
    layout->addLayout(lower);
    layout->addWidget(snapshotsCard(content));

    mainLayout->addWidget(content, 1);
    outer->addWidget(main, 1);
    return window;
}

void scrollTableForReview(QWidget* galleryWindow) {
    // Both tables are found by object name. If the order table is missing, nothing is scrolled,
    // the report included.
    auto* table = galleryWindow->findChild<DataTable*>(QStringLiteral("galleryTable"));
    if (!table)
        return;
    QScrollBar* bar = table->horizontalScrollBar();
    // Scrolls the order table 260 pixels to the right, or to its end if it is narrower. The scroll
    // bar's maximum comes from the table's laid-out width.
    bar->setValue(std::min(bar->maximum(), 260));
    if (auto* report = galleryWindow->findChild<DataTable*>(QStringLiteral("reportTable")))
        report->horizontalScrollBar()->setValue(report->horizontalScrollBar()->maximum());
}

}  // namespace xianyue::ui::gallery
