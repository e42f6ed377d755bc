/*
 * Builds and drives a customer detail view made of a header, a hero strip, five stat cards, a
 * stacked body (eight tab pages or an edit form) and a footer whose buttons depend on mode. The
 * record arrives in the input and is kept twice: as customer_ for edits and mutations, and as the
 * JSON shown_, into which loaded associations are merged. Every refresh* method redraws one part
 * from those two. Associations load asynchronously, either in-page with a ticket or through the
 * relay path in window mode, and applyAssociations merges them in before a full refresh. Mutations
 * run as guarded coroutines that close their in-window dialog, replace the record and reload
 * associations. In window mode, forms may open as secondary windows whose results return through
 * applySecondaryResult.
 */
#include "client/customers/detail/customer_detail_dialog.h"

#include "client/core/api/api_error.h"
#include "client/core/common/dates.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"
#include "client/core/dialogs/dialog_windows.h"
#include "client/core/window/window_context.h"
#include "client/customers/customer_follow_up_dialog.h"
#include "client/customers/customer_relatives.h"
#include "client/customers/detail/customer_activity_panel.h"
#include "client/customers/detail/customer_balance_panel.h"
#include "client/customers/detail/customer_benefit_rows.h"
#include "client/customers/detail/customer_detail_backend.h"
#include "client/customers/detail/customer_detail_forms.h"
#include "client/customers/detail/customer_detail_rules.h"
#include "client/customers/detail/customer_edit_form.h"
#include "client/customers/detail/customer_portrait.h"
#include "client/customers/detail/customer_profile_panel.h"
#include "client/customers/detail/recording_player.h"
#include "client/marketing/benefit_record.h"
#include "client/marketing/customer_coupons_update.h"
#include "client/marketing/marketing_store.h"
#include "client/modules/dialogs/module_detail_in_page.h"
#include "client/modules/dialogs/module_detail_window.h"
#include "client/modules/page/order_action_forms.h"
#include "client/orders/detail/detail_widgets.h"
#include "client/orders/order_form_opener.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/in_window_dialog.h"
#include "client/ui/inputs.h"
#include "client/ui/stat_card.h"
#include "client/ui/toast.h"
#include "client/ui/value_tabs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace xianyue::customers {

using namespace Qt::StringLiterals;
namespace json = core::json;
using orders::detail::plainLabel;
using orders::detail::RowsTable;
using orders::detail::textRow;

namespace {

// Sizes for windows opened by openSecondaryWindow. The relation form gets kRelationWindowSize and
// every other form gets kSecondaryWindowSize; all of them share the minimum size.
constexpr QSize kSecondaryWindowSize{560, 520};
constexpr QSize kRelationWindowSize{720, 700};
constexpr QSize kSecondaryMinimumSize{480, 420};

// Prefers the server's message and only uses the caller's fallback when that message is empty or
// whitespace, so a toast is never blank. When the message is used, it is returned untrimmed.
QString failureText(const core::ApiRequestError& error, const QString& fallback) {
    return error.message().trimmed().isEmpty() ? fallback : error.message();
}

// Applied to every displayed value so that empty or whitespace-only text shows as a dash instead
// of a blank cell. Non-empty text is returned unchanged, including any surrounding spaces.
QString orEmptyMark(const QString& text) {
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

// Wraps content in a frameless, resizable scroll area owned by parent, and the area takes over the
// content widget. The accessible name lets each tab page, and the edit form, be found by its
// label.
QWidget* scrolled(QWidget* content, QWidget* parent, const QString& name) {
    auto* area = new QScrollArea(parent);
    area->setAccessibleName(name);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

// A missing quantity counts as 1. The 'g' format with 10 significant digits drops trailing
// decimals: 2.0 prints as "2" and 1.5 as "1.5".
QString quantityText(const QJsonObject& row) {
    return QString::number(row.value(u"quantity"_s).toDouble(1), 'g', 10);
}

}  // namespace

// This order must match the order in which buildTabs calls addPage. onTabChanged turns a key's
// index in this list into the tabStack_ page index, so "balance" at index 3 shows the fourth page
// added.
QStringList CustomerDetailDialog::tabKeys() {
    return {u"base"_s,    u"dynamic"_s, u"order"_s,  u"balance"_s,
            u"profile"_s, u"gift"_s,    u"coupon"_s, u"relation"_s};
}

CustomerDetailDialog::CustomerDetailDialog(core::WindowContext& context, CustomerDetailInput input,
                                           QWidget* parent)
    : QWidget(parent),
      context_(context),
      input_(std::move(input)),
      backend_(new CustomerDetailBackend(context, this)),
      player_(new RecordingPlayer(context.api(), this)) {
    setObjectName(u"customerDetail"_s);
    setStyleSheet(orders::detail::detailStyleSheet() +
                  uR"(
        QWidget#customerDetail { background: #f5f7fb; }
        QLabel#customerAvatar { background: #2563eb; color: white; border-radius: 28px;
                                font-size: 22px; font-weight: 600; }
        QLabel#customerHeroName { font-size: 20px; font-weight: 600; color: #111827; }
        QLabel#customerDetailTitle { font-size: 16px; font-weight: 600; color: #111827; }
        QFrame#customerActivityEntry { background: #f8fafc; border: 1px solid #e5e7eb;
                                       border-radius: 8px; }
        QWidget#customerDetailFooter { background: #ffffff; border-top: 1px solid #e4e8ef; }
    )"_s);
    // customer_ is the record that edits and mutations start from. shown_ starts as its JSON and
    // later also carries merged association data. A missing available balance shows as 0.00 until
    // the balance panel reports one.
    customer_ = input_.customer;
    shown_ = customer_.toJson();
    availableBalance_ =
        customer_.balanceAvailable.isEmpty() ? u"0.00"_s : customer_.balanceAvailable;
    // note_ is the pre-claim follow-up text. The activity panel's note and the pool-info text area
    // in the base tab both write to it.
    note_ = input_.followUpNote;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(14);
    // The order matters. body_ must exist before buildTabs, which parents the tab host to it.
    // buildFooter comes last because refreshFooter fills footer_'s layout.
    buildHeader(column);
    buildHero(column);
    buildCards(column);
    body_ = new QStackedWidget(page);
    buildTabs();
    column->addWidget(body_, 1);
    layout->addWidget(page, 1);
    buildFooter(layout);

    connect(player_, &RecordingPlayer::warning, this,
            [this](const QString& text) { ui::toastWarning(this, text); });
    // activity_ is only created inside buildTabs, so the player can be attached only after the
    // tabs are built.
    activity_->setPlayer(player_);
    auto& marketing = context_.store<marketing::MarketingStore>();
    // Any change to the shared marketing store's customer coupons redraws the benefit tables. The
    // exception is while putAssociationRecordsInStore is writing; without the guard, that would
    // redraw once per saved record.
    connect(&marketing, &marketing::MarketingStore::customerCouponsChanged, this, [this] {
        if (!fillingStore_)
            refreshBenefits();
    });
    // Associations handed in up front are applied before the first full draw. applyAssociations
    // ignores them if they belong to another customer id.
    if (input_.associations)
        applyAssociations(*input_.associations);
    refreshAll();
}

CustomerDetailDialog::~CustomerDetailDialog() = default;

// Window mode is decided by the backend. It selects the relay loading path, secondary form windows
// and store publishing throughout this class.
bool CustomerDetailDialog::windowMode() const {
    return backend_->windowMode();
}

// --- building -----------------------------------------------------------------------------------

void CustomerDetailDialog::buildHeader(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    title_ = plainLabel(input_.title, u"customerDetailTitle"_s, this);
    row->addWidget(title_);
    row->addStretch();
    auto* close = new QPushButton(u"关闭"_s, this);
    close->setAccessibleName(u"关闭"_s);
    close->setFlat(true);
    // The close button only emits closeRequested; the host that embeds the dialog decides what
    // closing does.
    connect(close, &QPushButton::clicked, this, &CustomerDetailDialog::closeRequested);
    row->addWidget(close);
    // buttons_ maps each button's visible text to the button so button() can find it. Footer
    // buttons go into the same map, so a repeated text would replace the earlier entry.
    buttons_.insert(u"关闭"_s, close);
    layout->addLayout(row);
}

void CustomerDetailDialog::buildHero(QVBoxLayout* layout) {
    auto* hero = new QFrame(this);
    hero->setObjectName(u"orderDetailCard"_s);
    auto* row = new QHBoxLayout(hero);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(14);
    // The avatar text is set in refreshHero. The fixed 56 by 56 size pairs with the 28px border
    // radius in the stylesheet to draw a circle.
    avatar_ = plainLabel(QString(), u"customerAvatar"_s, hero);
    avatar_->setFixedSize(56, 56);
    avatar_->setAlignment(Qt::AlignCenter);
    row->addWidget(avatar_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    heroName_ = plainLabel(QString(), u"customerHeroName"_s, hero);
    heroPhone_ = plainLabel(QString(), u"orderDetailHint"_s, hero);
    auto* tagRow = new QHBoxLayout;
    heroTags_ = plainLabel(QString(), u"orderDetailValue"_s, hero);
    heroTags_->setWordWrap(true);
    auto* setTags = new QPushButton(u"设置标签"_s, hero);
    setTags->setAccessibleName(u"设置标签"_s);
    setTags->setFlat(true);
    setTags->setCursor(Qt::PointingHandCursor);
    setTags->setStyleSheet(u"color: #2563eb;"_s);
    connect(setTags, &QPushButton::clicked, this, &CustomerDetailDialog::openTagsForm);
    buttons_.insert(u"设置标签"_s, setTags);
    tagRow->addWidget(heroTags_);
    tagRow->addWidget(setTags);
    tagRow->addStretch();
    texts->addWidget(heroName_);
    texts->addWidget(heroPhone_);
    texts->addLayout(tagRow);
    row->addLayout(texts, 1);
    layout->addWidget(hero);
}

void CustomerDetailDialog::buildCards(QVBoxLayout* layout) {
    auto* cards = new QWidget(this);
    auto* grid = new QHBoxLayout(cards);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // These label strings are the cards_ keys. refreshCards and cardValue look cards up by the
    // same strings, so renaming one here means renaming it there too.
    for (const QString& label :
         {u"客户级别"_s, u"负责人"_s, u"累计消费"_s, u"客户余额"_s, u"最近跟进"_s}) {
        auto* card = new ui::StatCard(cards);
        cards_.insert(label, card);
        grid->addWidget(card, 1);
    }
    layout->addWidget(cards);
}

void CustomerDetailDialog::buildTabs() {
    tabsHost_ = new QWidget(body_);
    auto* layout = new QVBoxLayout(tabsHost_);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new ui::ValueTabs(tabsHost_);
    tabs_->setAccessibleName(u"客户详情分页"_s);
    // The values are the same keys as tabKeys(), in the same order, and they are also what
    // currentTab() and showTab() use.
    tabs_->setTabs({{u"资料"_s, u"base"_s},
                    {u"动态"_s, u"dynamic"_s},
                    {u"订单"_s, u"order"_s},
                    {u"余额记录"_s, u"balance"_s},
                    {u"画像"_s, u"profile"_s},
                    {u"礼品"_s, u"gift"_s},
                    {u"优惠券"_s, u"coupon"_s},
                    {u"关系人"_s, u"relation"_s}});
    layout->addWidget(tabs_);
    tabStack_ = new QStackedWidget(tabsHost_);
    layout->addWidget(tabStack_, 1);

    // Maps each key back to its visible label. Here it only supplies the accessible name of each
    // page's scroll area.
    const QHash<QString, QString> names{{u"base"_s, u"资料"_s},     {u"dynamic"_s, u"动态"_s},
                                        {u"order"_s, u"订单"_s},    {u"balance"_s, u"余额记录"_s},
                                        {u"profile"_s, u"画像"_s},  {u"gift"_s, u"礼品"_s},
                                        {u"coupon"_s, u"优惠券"_s}, {u"relation"_s, u"关系人"_s}};
    // Wraps each content widget in a scroll area and appends it to tabStack_, so pages are indexed
    // in call order. tabPages_ keeps the unwrapped content by key.
    const auto addPage = [this, names](const QString& key, QWidget* content) {
        QWidget* page = scrolled(content, tabStack_, names.value(key));
        tabPages_.insert(key, content);
        tabStack_->addWidget(page);
    };
    // 资料
    baseContent_ = new QWidget;
    // The layout is not stored in a member; refreshBase reaches it through baseContent_->layout()
    // and rebuilds its children on every call.
    new QVBoxLayout(baseContent_);
    baseContent_->layout()->setContentsMargins(0, 0, 0, 0);
    addPage(u"base"_s, baseContent_);
    // 动态
    activity_ = new CustomerDetailActivityPanel;
    activity_->setNoteText(input_.followUpNote);
    connect(activity_, &CustomerDetailActivityPanel::postRequested, this,
            [this](const QJsonObject& submission) { runFollowUp(submission, false); });
    connect(activity_, &CustomerDetailActivityPanel::playRequested, this,
            [this](const QString& id) { runPlayback(id); });
    connect(activity_, &CustomerDetailActivityPanel::noteChanged, this,
            [this](const QString& text) { note_ = text; });
    addPage(u"dynamic"_s, activity_);
    // 订单
    auto* ordersPage = new QWidget;
    auto* ordersLayout = new QVBoxLayout(ordersPage);
    ordersLayout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* ordersBody = nullptr;
    ordersLayout->addWidget(orders::detail::sectionCard(u"订单列表"_s, ordersPage, &ordersBody));
    auto* ordersTable = new RowsTable(u"订单列表"_s,
                                      {{u"no"_s, u"订单编号"_s, Qt::AlignLeft, 150},
                                       {u"route"_s, u"线路名称"_s, Qt::AlignLeft, 200},
                                       {u"departure"_s, u"团期"_s, Qt::AlignLeft, 110},
                                       {u"amount"_s, u"金额"_s, Qt::AlignRight, 100},
                                       {u"created"_s, u"下单时间"_s, Qt::AlignLeft, 110},
                                       {u"status"_s, u"状态"_s, Qt::AlignLeft, 90}},
                                      u"暂无关联订单"_s, ordersPage);
    // A single click and activation both open the order. openOrder checks the row against orders_,
    // which refreshOrders fills in the same order as these table rows.
    connect(ordersTable->table(), &ui::DataTable::rowClicked, this,
            &CustomerDetailDialog::openOrder);
    connect(ordersTable->table(), &ui::DataTable::rowActivated, this,
            &CustomerDetailDialog::openOrder);
    tables_.insert(u"订单列表"_s, ordersTable);
    ordersBody->addWidget(ordersTable);
    ordersLayout->addStretch();
    addPage(u"order"_s, ordersPage);
    // 余额记录
    balance_ = new CustomerBalancePanel(context_);
    balance_->setCustomer(customer_.customerId);
    // The panel reports the available balance after it loads or changes, and the card then shows
    // it through refreshCards.
    connect(balance_, &CustomerBalancePanel::balanceChanged, this,
            [this](const QString& available) {
                availableBalance_ = available;
                refreshCards();
            });
    addPage(u"balance"_s, balance_);
    // 画像
    profile_ = new CustomerProfilePanel;
    addPage(u"profile"_s, profile_);
    // 礼品
    auto* giftPage = new QWidget;
    auto* giftLayout = new QVBoxLayout(giftPage);
    giftLayout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* giftBody = nullptr;
    giftLayout->addWidget(orders::detail::sectionCard(u"待领取礼品"_s, giftPage, &giftBody));
    auto* toCollect = new RowsTable(u"待领取礼品"_s,
                                    {{u"name"_s, u"名称"_s, Qt::AlignLeft, 180},
                                     {u"type"_s, u"类型"_s, Qt::AlignLeft, 100},
                                     {u"quantity"_s, u"数量"_s, Qt::AlignRight, 70},
                                     {u"time"_s, u"发放时间"_s, Qt::AlignLeft, 160},
                                     {u"actions"_s, u"操作"_s, Qt::AlignLeft, 90}},
                                    u"暂无记录"_s, giftPage);
    // Redeem is the only row action here. The row index maps into giftsToCollect_, which
    // refreshBenefits sets from the same list that fills this table, so the indexes line up.
    toCollect->table()->setRowActions({{u"redeem"_s, u"兑换"_s}});
    connect(toCollect->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString&, int row) {
                if (row >= 0 && row < giftsToCollect_.size())
                    askRedeemGift(giftsToCollect_.at(row).value(u"id"_s).toString());
            });
    tables_.insert(u"待领取礼品"_s, toCollect);
    giftBody->addWidget(toCollect);
    QVBoxLayout* collectedBody = nullptr;
    giftLayout->addWidget(orders::detail::sectionCard(u"已领取礼品"_s, giftPage, &collectedBody));
    auto* collected = new RowsTable(u"已领取礼品"_s,
                                    {{u"name"_s, u"名称"_s, Qt::AlignLeft, 180},
                                     {u"type"_s, u"类型"_s, Qt::AlignLeft, 100},
                                     {u"quantity"_s, u"数量"_s, Qt::AlignRight, 70},
                                     {u"time"_s, u"领取时间"_s, Qt::AlignLeft, 160}},
                                    u"暂无记录"_s, giftPage);
    tables_.insert(u"已领取礼品"_s, collected);
    collectedBody->addWidget(collected);
    giftLayout->addStretch();
    addPage(u"gift"_s, giftPage);
    // 优惠券
    auto* couponPage = new QWidget;
    auto* couponLayout = new QVBoxLayout(couponPage);
    couponLayout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* toUseBody = nullptr;
    couponLayout->addWidget(orders::detail::sectionCard(u"待使用优惠券"_s, couponPage, &toUseBody));
    auto* toUse = new RowsTable(u"待使用优惠券"_s,
                                {{u"name"_s, u"优惠券名称"_s, Qt::AlignLeft, 180},
                                 {u"type"_s, u"优惠类型"_s, Qt::AlignLeft, 100},
                                 {u"quantity"_s, u"数量"_s, Qt::AlignRight, 70},
                                 {u"method"_s, u"发放方式"_s, Qt::AlignLeft, 100},
                                 {u"time"_s, u"发放时间"_s, Qt::AlignLeft, 160}},
                                u"暂无记录"_s, couponPage);
    tables_.insert(u"待使用优惠券"_s, toUse);
    toUseBody->addWidget(toUse);
    QVBoxLayout* usedBody = nullptr;
    couponLayout->addWidget(orders::detail::sectionCard(u"已使用优惠券"_s, couponPage, &usedBody));
    auto* used = new RowsTable(u"已使用优惠券"_s,
                               {{u"name"_s, u"名称"_s, Qt::AlignLeft, 180},
                                {u"type"_s, u"类型"_s, Qt::AlignLeft, 100},
                                {u"quantity"_s, u"数量"_s, Qt::AlignRight, 70},
                                {u"time"_s, u"使用时间"_s, Qt::AlignLeft, 160},
                                {u"order"_s, u"订单号"_s, Qt::AlignLeft, 140}},
                               u"暂无记录"_s, couponPage);
    tables_.insert(u"已使用优惠券"_s, used);
    usedBody->addWidget(used);
    couponLayout->addStretch();
    addPage(u"coupon"_s, couponPage);
    // 关系人
    auto* relationPage = new QWidget;
    auto* relationLayout = new QVBoxLayout(relationPage);
    relationLayout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* relationBody = nullptr;
    relationLayout->addWidget(
        orders::detail::sectionCard(u"关系人列表"_s, relationPage, &relationBody));
    auto* relationHead = new QHBoxLayout;
    relationHead->addWidget(
        plainLabel(u"同行人、亲友与常用联系人"_s, u"orderDetailHint"_s, relationPage));
    relationHead->addStretch();
    auto* addRelative = new QPushButton(u"添加关系人"_s, relationPage);
    addRelative->setAccessibleName(u"添加关系人"_s);
    addRelative->setProperty("variant", u"primary"_s);
    // An empty object opens the form for a new relative: with no relative_id, openRelativeForm
    // picks the create action.
    connect(addRelative, &QPushButton::clicked, this, [this] { openRelativeForm({}); });
    buttons_.insert(u"添加关系人"_s, addRelative);
    relationHead->addWidget(addRelative);
    relationBody->addLayout(relationHead);
    auto* relatives = new RowsTable(u"关系人列表"_s,
                                    {{u"name"_s, u"姓名"_s, Qt::AlignLeft, 120},
                                     {u"relation"_s, u"关系"_s, Qt::AlignLeft, 120},
                                     {u"gender"_s, u"性别"_s, Qt::AlignLeft, 70},
                                     {u"phone"_s, u"电话"_s, Qt::AlignLeft, 130},
                                     {u"birthday"_s, u"生日"_s, Qt::AlignLeft, 110},
                                     {u"actions"_s, u"操作"_s, Qt::AlignLeft, 120}},
                                    u"暂无关系人"_s, relationPage);
    relatives->table()->setRowActions({{u"edit"_s, u"编辑"_s}, {u"delete"_s, u"删除"_s, true}});
    // Row indexes map into relatives_, which refreshRelatives fills from the same array as the
    // rows. Any action key other than edit is handled as delete.
    connect(relatives->table(), &ui::DataTable::rowActionTriggered, this,
            [this](const QString& key, int row) {
                if (row < 0 || row >= relatives_.size())
                    return;
                const QJsonObject relative = relatives_.at(row).toObject();
                if (key == u"edit")
                    openRelativeForm(relative);
                else
                    askDeleteRelative(relative);
            });
    tables_.insert(u"关系人列表"_s, relatives);
    relationBody->addWidget(relatives);
    relationLayout->addStretch();
    addPage(u"relation"_s, relationPage);

    connect(tabs_, &ui::ValueTabs::currentValueChanged, this, &CustomerDetailDialog::onTabChanged);
    // tabsHost_ is body_'s first page. startEditing adds the edit scroll area as another page, and
    // cancelEditing switches back and removes it.
    body_->addWidget(tabsHost_);
}

void CustomerDetailDialog::buildFooter(QVBoxLayout* layout) {
    footer_ = new QWidget(this);
    footer_->setObjectName(u"customerDetailFooter"_s);
    footer_->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(20, 10, 20, 10);
    layout->addWidget(footer_);
    // Fills in the buttons for the current mode; every later mode change calls refreshFooter
    // again.
    refreshFooter();
}

// A null variant leaves the style property unset. Each button is registered in buttons_ under its
// text so refreshFooter can unregister it on the next rebuild.
QPushButton* CustomerDetailDialog::addFooterButton(const QString& text, const char* variant) {
    auto* button = new QPushButton(text, footer_);
    button->setAccessibleName(text);
    if (variant)
        button->setProperty("variant", QString::fromLatin1(variant));
    footer_->layout()->addWidget(button);
    buttons_.insert(text, button);
    return button;
}

void CustomerDetailDialog::refreshFooter() {
    auto* row = static_cast<QHBoxLayout*>(footer_->layout());
    // Takes out every item, stretches included. Buttons are removed from buttons_ through their
    // reverse lookup and deleted later rather than at once. refreshFooter can run inside a footer
    // button's own click, for example the edit button calling startEditing.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            buttons_.remove(buttons_.key(static_cast<QPushButton*>(widget)));
            widget->deleteLater();
        }
        delete item;
    }
    // Cancel always comes first, followed by a stretch that pushes the remaining buttons to the
    // right.
    connect(addFooterButton(u"取消"_s, nullptr), &QPushButton::clicked, this,
            &CustomerDetailDialog::closeRequested);
    row->addStretch();
    // There are three exclusive layouts. Pool mode (save follow-up and claim) takes precedence
    // over editing. Editing shows cancel-edit and save. Otherwise the normal actions appear, with
    // owner assignment and merge added only when the input allows them.
    if (input_.showPoolActions) {
        connect(addFooterButton(u"保存跟进"_s, nullptr), &QPushButton::clicked, this,
                [this] { runMutation(u"save"_s, customer_, {}, {}, {}); });
        connect(addFooterButton(u"领取客户"_s, "primary"), &QPushButton::clicked, this,
                &CustomerDetailDialog::claim);
        return;
    }
    if (isEditing()) {
        connect(addFooterButton(u"取消编辑"_s, nullptr), &QPushButton::clicked, this,
                &CustomerDetailDialog::cancelEditing);
        connect(addFooterButton(u"保存详情"_s, "primary"), &QPushButton::clicked, this,
                &CustomerDetailDialog::saveEdits);
        return;
    }
    connect(addFooterButton(u"跟进客户"_s, nullptr), &QPushButton::clicked, this,
            &CustomerDetailDialog::follow);
    connect(addFooterButton(u"创建订单"_s, nullptr), &QPushButton::clicked, this,
            &CustomerDetailDialog::createOrder);
    if (input_.mayAssignOwner)
        connect(addFooterButton(u"分配负责人"_s, nullptr), &QPushButton::clicked, this,
                &CustomerDetailDialog::openOwnerForm);
    if (input_.mayMerge)
        connect(addFooterButton(u"合并客户"_s, "danger"), &QPushButton::clicked, this,
                &CustomerDetailDialog::openMergeForm);
    // The edit button is added last so it sits at the far right.
    connect(addFooterButton(u"编辑详情"_s, "primary"), &QPushButton::clicked, this,
            &CustomerDetailDialog::startEditing);
}

// --- showing ------------------------------------------------------------------------------------

QString CustomerDetailDialog::currentTab() const {
    return tabs_->currentValue();
}

void CustomerDetailDialog::showTab(const QString& key) {
    tabs_->setCurrentValue(key);
}

QPushButton* CustomerDetailDialog::button(const QString& text) const {
    return buttons_.value(text);
}

// Returns an empty string for an unknown label instead of dereferencing a null card.
QString CustomerDetailDialog::cardValue(const QString& label) const {
    const ui::StatCard* card = cards_.value(label);
    return card ? card->value() : QString();
}

// An unknown key leaves the current page unchanged. The balance panel is asked to load only when
// its tab is shown, not at construction.
void CustomerDetailDialog::onTabChanged(const QString& key) {
    const int index = int(tabKeys().indexOf(key));
    if (index >= 0)
        tabStack_->setCurrentIndex(index);
    if (key == u"balance")
        balance_->ensureLoaded();
}

// refreshProfile runs before refreshBenefits, so at this point it reads the coupon table row
// counts from the previous fill. applyAssociations calls it once more afterwards for that reason.
void CustomerDetailDialog::refreshAll() {
    refreshHero();
    refreshCards();
    refreshBase();
    refreshActivity();
    refreshOrders();
    refreshProfile();
    refreshBenefits();
    refreshRelatives();
}

void CustomerDetailDialog::refreshHero() {
    const QString name = customer_.customerName;
    // The avatar shows the name's first character, or a fixed placeholder character when there is
    // no name.
    avatar_->setText(name.isEmpty() ? u"客"_s : name.left(1));
    heroName_->setText(orEmptyMark(name));
    heroPhone_->setText(orEmptyMark(customer_.phone));
    // Tag names are preferred. When there are none, the raw ids are shown instead: with tagNames
    // empty and tagIds ["t1","t2"], the label reads "t1  ·  t2".
    const QStringList tags = customer_.tagNames.isEmpty() ? customer_.tagIds : customer_.tagNames;
    heroTags_->setText(tags.isEmpty() ? u"暂无标签"_s : tags.join(u"  ·  "_s));
}

void CustomerDetailDialog::refreshCards() {
    const auto set = [this](const QString& label, const QString& value) {
        // Every label passed in must be one that buildCards created, because the card pointer is
        // used without a null check. The balance gets a yuan prefix, and an empty balance reads
        // ¥0.00.
        cards_.value(label)->setContent(label, value, QString(), QString());
    };
    set(u"客户级别"_s, orEmptyMark(customer_.categoryName));
    set(u"负责人"_s, orEmptyMark(customer_.ownerName));
    set(u"累计消费"_s, wholeYuan(customer_.totalSpent));
    set(u"客户余额"_s, u"¥"_s + (availableBalance_.isEmpty() ? u"0.00"_s : availableBalance_));
    set(u"最近跟进"_s, detailDateTimeText(customer_.lastFollowUpAt));
}

void CustomerDetailDialog::refreshBase() {
    auto* layout = static_cast<QVBoxLayout*>(baseContent_->layout());
    // Rebuilds the whole base tab on every call. The old widgets are deleted later, and the
    // connections of their buttons, which capture field indexes, go with them.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // Age is computed against the date from core::todayInShanghai, so it does not depend on the
    // machine's time zone.
    const QDate today = core::todayInShanghai();
    QVBoxLayout* basics = nullptr;
    layout->addWidget(orders::detail::sectionCard(u"基础资料"_s, baseContent_, &basics));
    const QJsonObject custom = customer_.customFields;
    // Points come from a points key in shown_ first and from the custom fields second. If neither
    // yields text, 0 is shown.
    basics->addWidget(orders::detail::valueGrid(
        {{u"客户全名"_s, orEmptyMark(customer_.customerName)},
         {u"性别"_s, genderLabel(customer_.gender)},
         {u"身份证号"_s, orEmptyMark(customer_.idCard)},
         {u"护照号"_s, orEmptyMark(customer_.passport)},
         {u"年龄"_s, ageText(customer_.birthday, today)},
         {u"生日"_s, orEmptyMark(customer_.birthday)},
         {u"手机"_s, orEmptyMark(customer_.phone)},
         {u"客户类型"_s, customerTypeLabel(customer_.customerType)},
         {u"客户来源"_s, orEmptyMark(customer_.source)},
         {u"客户级别"_s, orEmptyMark(customer_.categoryName)},
         {u"积分"_s,
          json::toText(json::firstPresent(shown_, {u"points"}).value_or(custom.value(u"points"_s)))
              .value_or(u"0"_s)}},
        baseContent_, 3));

    QVBoxLayout* extra = nullptr;
    layout->addWidget(orders::detail::sectionCard(u"拓展信息"_s, baseContent_, &extra));
    // customFields_ keeps the name and value pairs in the same order as the rows below. Each row's
    // edit and delete buttons capture their index i into that list.
    const QList<CustomField> fields = collectCustomFields(shown_);
    customFields_.clear();
    for (const CustomField& field : fields)
        customFields_.append({field.name, field.value});
    if (fields.isEmpty())
        extra->addWidget(plainLabel(u"暂无拓展信息"_s, u"orderDetailHint"_s, baseContent_));
    for (int i = 0; i < fields.size(); ++i) {
        auto* row = new QHBoxLayout;
        QLabel* name = plainLabel(fields.at(i).name, u"orderDetailLabel"_s, baseContent_);
        name->setMinimumWidth(120);
        row->addWidget(name);
        row->addWidget(
            plainLabel(orEmptyMark(fields.at(i).value), u"orderDetailValue"_s, baseContent_), 1);
        auto* edit = new QPushButton(u"编辑"_s, baseContent_);
        edit->setAccessibleName(u"编辑"_s);
        edit->setAccessibleDescription(fields.at(i).name);
        connect(edit, &QPushButton::clicked, this, [this, i] { openCustomFieldForm(i); });
        auto* remove = new QPushButton(u"删除"_s, baseContent_);
        remove->setAccessibleName(u"删除"_s);
        remove->setAccessibleDescription(fields.at(i).name);
        connect(remove, &QPushButton::clicked, this, [this, i] { askDeleteCustomField(i); });
        row->addWidget(edit);
        row->addWidget(remove);
        extra->addLayout(row);
    }
    auto* add = new QPushButton(u"添加字段"_s, baseContent_);
    add->setAccessibleName(u"添加字段"_s);
    // -1 means add: openCustomFieldForm treats any index outside customFields_ as a new field.
    connect(add, &QPushButton::clicked, this, [this] { openCustomFieldForm(-1); });
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch();
    extra->addLayout(addRow);

    // Pool info appears only when the input carries a pool reason or a day count. The day count
    // gets a unit suffix, so "12" shows as "12 天".
    if (!input_.poolReason.isEmpty() || !input_.poolDays.isEmpty()) {
        QVBoxLayout* pool = nullptr;
        layout->addWidget(orders::detail::sectionCard(u"公海信息"_s, baseContent_, &pool));
        pool->addWidget(orders::detail::valueGrid(
            {{u"公海原因"_s, orEmptyMark(input_.poolReason)},
             {u"沉淀天数"_s, input_.poolDays.isEmpty() ? u"-"_s : input_.poolDays + u" 天"_s}},
            baseContent_, 2));
        // The text area is recreated on every rebuild of this tab.
        auto* note = new ui::TextArea(baseContent_);
        note->setRows(3);
        note->setPlaceholderText(u"记录领取前跟进内容"_s);
        note->setAccessibleName(u"领取前跟进内容"_s);
        // It starts from note_, so text typed before a rebuild survives it, and every edit writes
        // back to note_.
        note->setPlainText(note_);
        connect(note, &QPlainTextEdit::textChanged, this,
                [this, note] { note_ = note->toPlainText(); });
        pool->addWidget(note);
    }
    layout->addStretch();
}

QJsonArray CustomerDetailDialog::acquisitionRecords() const {
    // Read both by the activity feed and by the benefit tables.
    return json::toArray(shown_.value(u"coupon_acquisition_records"_s));
}

void CustomerDetailDialog::refreshActivity() {
    activity_->setEntries(activityEntries(shown_, acquisitionRecords()));
}

void CustomerDetailDialog::refreshOrders() {
    // orders_ is rebuilt together with the rows, so a table row index equals the orders_ index
    // that openOrder uses.
    orders_.clear();
    QList<ui::TableRow> rows;
    for (const QJsonValue& value : json::toArray(shown_.value(u"orders"_s))) {
        const QJsonObject order = value.toObject();
        orders_.append(order);
        // Each field tries several key names in order. Date strings are cut to their first 10
        // characters, the ISO date part. A missing amount shows as 0 through wholeYuan.
        rows.append(textRow(
            json::firstText(order, {u"order_id", u"id", u"order_no"}),
            {orEmptyMark(json::firstText(order, {u"order_no", u"order_number"})),
             orEmptyMark(json::firstText(order, {u"route_name", u"product_name", u"title"})),
             orEmptyMark(json::firstText(order, {u"departure_date"}).left(10)),
             wholeYuan(json::firstNumber(order, {u"total_amount", u"amount"}).value_or(0)),
             orEmptyMark(json::firstText(order, {u"created_at", u"order_date"}).left(10)),
             orderStatusLabel(json::firstText(order, {u"status"}))}));
    }
    tables_.value(u"订单列表"_s)->setRows(rows);
}

void CustomerDetailDialog::refreshProfile() {
    // The portrait combines the merged customer JSON, the raw profile from the associations and
    // the current row counts of both coupon tables. A missing table counts as 0.
    PortraitInput input;
    input.customer = shown_;
    input.profile = profile_raw_;
    input.today = core::todayInShanghai();
    const auto* toUse = tables_.value(u"待使用优惠券"_s);
    const auto* used = tables_.value(u"已使用优惠券"_s);
    input.unusedCouponRows = toUse ? int(toUse->model()->rowCount()) : 0;
    input.usedCouponRows = used ? int(used->model()->rowCount()) : 0;
    profile_->setPortrait(deriveCustomerPortrait(input), shown_, input.today);
}

void CustomerDetailDialog::refreshBenefits() {
    // The tables combine the shared store's coupons with the acquisition records in shown_. Issue
    // and usage lists from the associations are added only in window mode, where
    // putAssociationRecordsInStore also writes their gift records into the store.
    BenefitSources sources;
    sources.customerId = customer_.customerId;
    sources.customerName = customer_.customerName;
    sources.storeRecords = context_.store<marketing::MarketingStore>().customerCoupons();
    sources.acquisitionRecords = acquisitionRecords();
    if (associations_ && windowMode()) {
        sources.issueRecords = associations_->couponIssueRecords;
        sources.usageRecords = associations_->couponUsageRecords;
    }
    const BenefitRows rows = benefitRows(sources);
    giftsToCollect_ = rows.giftsToCollect;
    const auto giftRows = [](const QList<QJsonObject>& list) {
        QList<ui::TableRow> result;
        for (const QJsonObject& row : list)
            result.append(
                textRow(row.value(u"id"_s).toString(),
                        {orEmptyMark(row.value(u"name"_s).toString()),
                         benefitTypeLabel(row.value(u"type"_s).toString()), quantityText(row),
                         detailDateTimeText(row.value(u"time"_s).toString())}));
        return result;
    };
    QList<ui::TableRow> collect = giftRows(rows.giftsToCollect);
    // The to-collect table has a fifth actions column, so each row gets an empty cell to leave
    // room for the redeem action.
    for (ui::TableRow& row : collect)
        row.cells.append(ui::TableCell{});
    tables_.value(u"待领取礼品"_s)->setRows(collect);
    tables_.value(u"已领取礼品"_s)->setRows(giftRows(rows.giftsCollected));
    QList<ui::TableRow> toUse;
    for (const QJsonObject& row : rows.couponsToUse)
        toUse.append(textRow(row.value(u"id"_s).toString(),
                             {orEmptyMark(row.value(u"name"_s).toString()),
                              benefitTypeLabel(row.value(u"type"_s).toString()), quantityText(row),
                              issueMethodLabel(row.value(u"method"_s).toString()),
                              detailDateTimeText(row.value(u"time"_s).toString())}));
    tables_.value(u"待使用优惠券"_s)->setRows(toUse);
    QList<ui::TableRow> used;
    for (const QJsonObject& row : rows.couponsUsed)
        used.append(textRow(row.value(u"id"_s).toString(),
                            {orEmptyMark(row.value(u"name"_s).toString()),
                             benefitTypeLabel(row.value(u"type"_s).toString()), quantityText(row),
                             detailDateTimeText(row.value(u"time"_s).toString()),
                             orEmptyMark(row.value(u"order_no"_s).toString())}));
    tables_.value(u"已使用优惠券"_s)->setRows(used);
}

void CustomerDetailDialog::refreshRelatives() {
    // relatives_ keeps the array behind the rows so that row actions can map a row index back to
    // its relative object.
    relatives_ = json::toArray(shown_.value(u"relatives"_s));
    QList<ui::TableRow> rows;
    for (const QJsonValue& value : std::as_const(relatives_)) {
        const QJsonObject relative = value.toObject();
        ui::TableRow row = textRow(relative.value(u"relative_id"_s).toString(),
                                   {orEmptyMark(relative.value(u"name"_s).toString()),
                                    relationText(relative.value(u"relation"_s).toString()),
                                    genderLabel(relative.value(u"gender"_s).toString()),
                                    orEmptyMark(relative.value(u"phone"_s).toString()),
                                    orEmptyMark(relative.value(u"birthday"_s).toString())});
        // The trailing empty cell fills the actions column, where the edit and delete actions
        // appear.
        row.cells.append(ui::TableCell{});
        rows.append(row);
    }
    tables_.value(u"关系人列表"_s)->setRows(rows);
}

// --- data
// -----------------------------------------------------------------------------------------

void CustomerDetailDialog::loadAssociations() {
    // In window mode, loading goes through loadThroughRelay with no ticket, so any answer for the
    // current customer is applied.
    if (windowMode()) {
        loadThroughRelay(customer_.customerId);
        return;
    }
    // In-page loads bump loadTicket_ first, so only the newest request may apply its answer.
    loadInPage(++loadTicket_, customer_.customerId);
}

QCoro::Task<void> CustomerDetailDialog::loadInPage(quint64 ticket, QString customerId) {
    const QPointer<CustomerDetailDialog> self(this);
    core::WindowContext& context = context_;
    auto& marketing = context.store<marketing::MarketingStore>();
    // The coupon-record load is started before the backend call and awaited only after the
    // associations are applied.
    auto coupons = marketing.loadCustomerCouponRecords(customerId);
    CustomerAssociations data;
    // On failure, a minimal result for the same customer is built that keeps the relatives
    // currently shown, so applyAssociations still runs and the view gets its refresh.
    try {
        auto loaded = co_await backend_->loadAssociations(customerId);
        data = std::move(loaded);
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << u"客户关联数据加载失败"_s << error.message();
        data.customerId = customerId;
        if (self)
            data.relatives = json::toArray(self->shown_.value(u"relatives"_s));
    }
    if (!self)
        co_return;
    // An answer for an older request or another customer changes nothing.
    if (ticket == loadTicket_ && customerId == customer_.customerId)
        applyAssociations(data);
    // Failures of the coupon load are only logged, because the associations have already been
    // applied by then.
    try {
        co_await std::move(coupons);
    } catch (const core::ApiRequestError& error) {
        qWarning().noquote() << u"加载客户优惠券记录失败"_s << error.message();
    }
}

QCoro::Task<void> CustomerDetailDialog::loadThroughRelay(QString customerId) {
    // Unlike the in-page path, a failure here also shows a toast, and nothing is applied.
    const QPointer<CustomerDetailDialog> self(this);
    try {
        const CustomerAssociations data = co_await backend_->loadAssociations(customerId);
        if (!self || customerId != customer_.customerId)
            co_return;
        applyAssociations(data);
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        qWarning().noquote() << u"客户关联数据加载失败"_s << error.message();
        ui::toastWarning(this, failureText(error, u"客户关联数据加载失败"_s));
    }
}

void CustomerDetailDialog::putAssociationRecordsInStore(const CustomerAssociations& data) {
    // Copies gift records from the association lists into the window's own marketing store, which
    // refreshBenefits reads.
    auto& store = context_.store<marketing::MarketingStore>();
    // Held for the whole loop so the store's change signal does not trigger a benefit refresh for
    // each saved record; the final refresh happens in applyAssociations.
    fillingStore_ = true;
    const auto put = [&](const QJsonArray& list, QStringView kind) {
        for (const QJsonValue& value : list) {
            const QJsonObject raw = value.toObject();
            // Only records that isGiftServiceRecord accepts are copied. Each one is normalized
            // with its list kind, takes created_at from issued_at or else created_at, is marked as
            // a gift, and is saved only when it has an id.
            if (!isGiftServiceRecord(raw))
                continue;
            QJsonObject record = marketing::normalizeBenefitRecord(raw, kind, data.customerId);
            record.insert(u"created_at"_s, json::firstText(raw, {u"issued_at", u"created_at"}));
            record.insert(u"item_type"_s, u"gift"_s);
            if (!record.value(u"id"_s).toString().isEmpty())
                store.saveCustomerCoupon(record);
        }
    };
    put(data.couponIssueRecords, marketing::kIssueRecordsList);
    put(data.couponUsageRecords, marketing::kUsageRecordsList);
    fillingStore_ = false;
}

void CustomerDetailDialog::applyAssociations(const CustomerAssociations& data) {
    // Results for another customer are dropped. This also covers answers that arrive after
    // replaceCustomer has switched to a different customer.
    if (data.customerId != customer_.customerId)
        return;
    associations_ = data;
    profile_raw_ = data.profile;
    // The window's gift tables read its own store: the window's lists fill it.
    if (windowMode())
        putAssociationRecordsInStore(data);
    // shown_ is rebuilt from customer_'s own JSON each time, so earlier merges do not pile up. Of
    // the merged record, only status is copied back into customer_.
    shown_ = mergeAssociations(customer_.toJson(), data);
    const CustomerRecord merged = normalizeCustomer(shown_);
    customer_.status = merged.status;
    refreshAll();
    // The profile reads the coupon rows' counts: once more now that the tables are filled.
    refreshProfile();
    Q_EMIT associationsApplied();
}

void CustomerDetailDialog::replaceCustomer(const CustomerRecord& customer) {
    const bool other = customer.customerId != customer_.customerId;
    customer_ = customer;
    // An empty balance in the new record keeps the last known balance.
    if (!customer.balanceAvailable.isEmpty())
        availableBalance_ = customer.balanceAvailable;
    QJsonObject shown = customer.toJson();
    if (!other) {
        // Keep what the associations brought until they are read again.
        for (const QString& key :
             {u"orders"_s, u"purchase_history"_s, u"relatives"_s, u"coupon_acquisition_records"_s})
            if (shown_.contains(key))
                shown.insert(key, shown_.value(key));
        if (associations_)
            shown = mergeAssociations(shown, *associations_);
    }
    shown_ = shown;
    // For a different customer, all association state is dropped, the balance panel is pointed at
    // the new id and the base tab is shown. Associations are not reloaded here; callers such as
    // runMutation do that.
    if (other) {
        associations_.reset();
        profile_raw_ = {};
        balance_->setCustomer(customer.customerId);
        showTab(u"base"_s);
    }
    refreshAll();
    Q_EMIT customerReplaced();
}

void CustomerDetailDialog::setRelatives(const QJsonArray& relatives) {
    // Keeping associations_ in step means that a later replaceCustomer merge shows these relatives
    // rather than the previous ones.
    shown_.insert(u"relatives"_s, relatives);
    if (associations_)
        associations_->relatives = relatives;
    refreshRelatives();
}

// --- editing ------------------------------------------------------------------------------------

void CustomerDetailDialog::startEditing() {
    // Only one edit form can exist at a time; a second call while editing does nothing.
    if (isEditing())
        return;
    editForm_ = new CustomerEditForm(customer_, input_.tagOptions, input_.categoryOptions);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    QVBoxLayout* body = nullptr;
    column->addWidget(orders::detail::sectionCard(u"编辑客户资料"_s, holder, &body));
    body->addWidget(editForm_);
    column->addStretch();
    // The form and its holder are created without a parent; scrolled gives the holder to a scroll
    // area parented to body_.
    editScroll_ = static_cast<QScrollArea*>(scrolled(holder, body_, u"编辑客户资料"_s));
    body_->addWidget(editScroll_);
    body_->setCurrentWidget(editScroll_);
    // Runs once the form is in place, so the footer rebuild sees editing and shows the cancel-edit
    // and save buttons.
    refreshFooter();
    editForm_->nameInput()->setFocus();
}

void CustomerDetailDialog::cancelEditing() {
    if (!isEditing())
        return;
    // Switches to the tabs before removing the edit page, so body_ never shows a page that is
    // being deleted. The form goes with its scroll area, so both pointers are cleared.
    body_->setCurrentWidget(tabsHost_);
    body_->removeWidget(editScroll_);
    editScroll_->deleteLater();
    editScroll_ = nullptr;
    editForm_ = nullptr;
    refreshFooter();
}

void CustomerDetailDialog::saveEdits() {
    if (!isEditing())
        return;
    // editFormProblem checks name and phone first. If it returns any text, that text is shown and
    // nothing is sent. On a successful save, runMutation leaves edit mode.
    const CustomerRecord edited = editForm_->value();
    if (const QString problem = editFormProblem(edited.customerName, edited.phone);
        !problem.isEmpty()) {
        ui::toastWarning(this, problem);
        return;
    }
    runMutation(u"save"_s, edited, {}, {}, {});
}

void CustomerDetailDialog::openCustomFieldForm(int index) {
    // Any index outside customFields_ means a new field; an existing index prefills both boxes
    // with its name and value.
    const bool adding = index < 0 || index >= customFields_.size();
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* name = new QLineEdit(adding ? QString() : customFields_.at(index).first, form);
    name->setPlaceholderText(u"字段名称，例如：血型"_s);
    name->setAccessibleName(u"字段名称"_s);
    auto* value = new QLineEdit(adding ? QString() : customFields_.at(index).second, form);
    value->setPlaceholderText(u"字段值，例如：A型"_s);
    value->setAccessibleName(u"字段值"_s);
    layout->addWidget(plainLabel(u"字段名称"_s, u"orderDetailLabel"_s, form));
    layout->addWidget(name);
    layout->addWidget(plainLabel(u"字段值"_s, u"orderDetailLabel"_s, form));
    layout->addWidget(value);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(u"取消"_s, form);
    auto* save = new QPushButton(u"保存"_s, form);
    save->setProperty("variant", u"primary"_s);
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    auto* dialog =
        ui::InWindowDialog::openWith(this, adding ? u"添加字段"_s : u"编辑字段"_s, form, 480);
    connect(cancel, &QPushButton::clicked, dialog, &ui::InWindowDialog::reject);
    // A blank name keeps the dialog open. The full list is rebuilt from customFields_, with the
    // new pair appended or the edited one replaced. The dialog is accepted before the save starts,
    // so a failed save only shows a toast.
    connect(save, &QPushButton::clicked, this, [this, dialog, name, value, index, adding] {
        if (name->text().trimmed().isEmpty()) {
            ui::toastWarning(dialog, u"请输入字段名称"_s);
            return;
        }
        QList<CustomField> fields;
        for (const auto& [fieldName, fieldValue] : std::as_const(customFields_))
            fields.append({fieldName, fieldValue});
        if (adding)
            fields.append({name->text(), value->text()});
        else
            fields[index] = {name->text(), value->text()};
        dialog->accept();
        saveCustomFields(customFieldsJson(fields));
    });
}

void CustomerDetailDialog::askDeleteCustomField(int index) {
    // Starts the confirmation coroutine; the click handler returns without waiting for it.
    runDeleteCustomField(index);
}

QCoro::Task<void> CustomerDetailDialog::runDeleteCustomField(int index) {
    // The range is checked before asking. After the confirm box closes, the index is checked again
    // against the current size, because the base tab may have been rebuilt meanwhile.
    if (index < 0 || index >= customFields_.size())
        co_return;
    const QPointer<CustomerDetailDialog> self(this);
    ui::ConfirmOptions options;
    options.title = u"确认删除"_s;
    options.message = u"确定删除拓展字段「%1」吗？"_s.arg(customFields_.at(index).first);
    options.confirmText = u"删除"_s;
    options.cancelText = u"取消"_s;
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    // With confirmation, every other field is saved as the new complete list.
    if (!self || !confirmed || index >= customFields_.size())
        co_return;
    QList<CustomField> fields;
    for (int i = 0; i < customFields_.size(); ++i) {
        if (i != index)
            fields.append({customFields_.at(i).first, customFields_.at(i).second});
    }
    saveCustomFields(customFieldsJson(fields));
}

void CustomerDetailDialog::saveCustomFields(const QJsonArray& fields) {
    // The list replaces extra_fields inside a copy of customer_'s custom fields, other custom keys
    // are kept, and the ordinary save mutation sends it.
    CustomerRecord record = customer_;
    record.customFields.insert(u"extra_fields"_s, fields);
    runMutation(u"save"_s, record, {}, {}, {});
}

// --- forms --------------------------------------------------------------------------------------

bool CustomerDetailDialog::openSecondaryWindow(const QString& kind, const QString& title,
                                               const QJsonObject& payload) {
    // Only in window mode. The payload gets the form kind, this window's label and the current
    // customer's JSON. Returns false outside window mode or when openDialogWindow yields no value,
    // and the caller then falls back to an in-window dialog.
    if (!windowMode())
        return false;
    QJsonObject full = payload;
    full.insert(u"form"_s, kind);
    full.insert(u"detailLabel"_s, context_.label());
    full.insert(u"customer"_s, customer_.toJson());
    core::DialogWindowRequest request;
    request.kind = u"customer-secondary"_s;
    request.title = title;
    request.payload = full;
    // Only the relation form gets the larger window size.
    request.size = kind == u"relation" ? kRelationWindowSize : kSecondaryWindowSize;
    request.minimumSize = kSecondaryMinimumSize;
    return core::openDialogWindow(context_, request).has_value();
}

void CustomerDetailDialog::openForm(const QString& kind, DetailFormBase* form, const QString& title,
                                    const QJsonObject& secondaryPayload) {
    // When a secondary window opens, the locally built form goes unused and is deleted later.
    // Otherwise it is shown in an in-window dialog, 680 wide for relations and 520 for the rest,
    // and the form's cancel rejects that dialog. Callers connect submission before calling this.
    if (openSecondaryWindow(kind, title, secondaryPayload)) {
        form->deleteLater();
        return;
    }
    auto* dialog = ui::InWindowDialog::openWith(this, title, form, kind == u"relation" ? 680 : 520);
    connect(form, &DetailFormBase::cancelled, dialog, &ui::InWindowDialog::reject);
}

void CustomerDetailDialog::openTagsForm() {
    auto* form = new CustomerTagsForm(input_.tagOptions, customer_.tagIds);
    // The tag options are also sent as value and label pairs, for use when the form opens as a
    // secondary window.
    QJsonArray options;
    for (const ReferenceOption& option : input_.tagOptions)
        options.append(QJsonObject{{u"value"_s, option.value}, {u"label"_s, option.label}});
    connect(form, &CustomerTagsForm::submitted, this, [this, form](const QStringList& ids) {
        CustomerRecord record = customer_;
        record.tagIds = ids;
        QStringList names;
        // Each chosen id takes its label from the options, then the name it had before, then the
        // id itself. For example, an id missing from the options but found at index 2 of
        // customer_.tagIds takes tagNames at index 2.
        for (const QString& id : ids) {
            QString name = optionLabel(input_.tagOptions, id);
            const qsizetype old = customer_.tagIds.indexOf(id);
            if (name.isEmpty())
                name =
                    old >= 0 && old < customer_.tagNames.size() ? customer_.tagNames.at(old) : id;
            names.append(name);
        }
        record.tagNames = names;
        runMutation(u"save"_s, record, {}, {}, form);
    });
    openForm(u"tags"_s, form, u"设置客户标签"_s, {{u"tagOptions"_s, options}});
}

void CustomerDetailDialog::openOwnerForm() {
    auto* form = new CustomerOwnerForm(input_.ownerOptions, customer_.ownerId);
    QJsonArray owners;
    for (const OwnerCandidate& owner : input_.ownerOptions)
        owners.append(QJsonObject{{u"id"_s, owner.id}, {u"name"_s, owner.name}});
    // The owner id travels beside the unchanged record in the assign-owner mutation, not inside
    // it.
    connect(form, &CustomerOwnerForm::submitted, this, [this, form](const QString& ownerId) {
        runMutation(u"assign-owner"_s, customer_, ownerId, {}, form);
    });
    openForm(u"owner"_s, form, u"分配负责人"_s, {{u"ownerOptions"_s, owners}});
}

void CustomerDetailDialog::openMergeForm() {
    auto* form = new CustomerMergeForm(context_, customer_.customerId);
    // The id the form submits is sent as the merge source, with customer_ as the record.
    connect(form, &CustomerMergeForm::submitted, this, [this, form](const QString& sourceId) {
        runMutation(u"merge"_s, customer_, {}, sourceId, form);
    });
    openForm(u"merge"_s, form, u"合并重复客户"_s, {});
}

void CustomerDetailDialog::openRelativeForm(const QJsonObject& relative) {
    auto* form = new CustomerRelationDialog(customer_, relative);
    // A relative without relative_id is created; otherwise it is updated. The action is fixed when
    // the form opens.
    const QString action =
        relative.value(u"relative_id"_s).toString().isEmpty() ? u"create"_s : u"update"_s;
    connect(
        form, &CustomerRelationDialog::submitted, this,
        [this, form, action](const QJsonObject& value) { runRelativeChange(action, value, form); });
    openForm(u"relation"_s, form, form->title(), {{u"relative"_s, relative}});
}

// --- actions ------------------------------------------------------------------------------------

void CustomerDetailDialog::follow() {
    // Outside window mode, a separate follow-up dialog opens and reloads associations when it
    // finishes, but only if this dialog still exists.
    if (!windowMode()) {
        const QPointer<CustomerDetailDialog> self(this);
        openCustomerFollowUp(context_, this, customer_, [self] {
            if (self)
                self->loadAssociations();
        });
        return;
    }
    // In window mode, the text typed in the activity panel is posted. With nothing typed, the user
    // is shown the dynamic tab instead.
    const QJsonObject submission = activity_->submission();
    if (submission.isEmpty()) {
        ui::toastWarning(this, u"请在动态页填写跟进内容后发表"_s);
        showTab(u"dynamic"_s);
        return;
    }
    runFollowUp(submission, true);
}

void CustomerDetailDialog::createOrder() {
    // Presets the customer in the order form and passes this window's label as its origin.
    const QJsonObject preset{{u"id"_s, customer_.customerId},
                             {u"name"_s, customer_.customerName},
                             {u"phone"_s, customer_.phone}};
    const QJsonObject options{{u"initialCustomer"_s, preset},
                              {u"originWindowLabel"_s, context_.label()}};
    if (!orders::openOrderForm(this, context_, options))
        ui::toastError(this, u"订单表单无法打开，请稍后重试"_s);
}

void CustomerDetailDialog::claim() {
    runMutation(u"claim"_s, customer_, {}, {}, {});
}

void CustomerDetailDialog::openOrder(int row) {
    if (row < 0 || row >= orders_.size())
        return;
    const modules::DetailPayload payload =
        modules::orderDetailPayload(orders_.at(row), u"订单详情"_s);
    // Tries a separate detail window first and falls back to showing the order detail in the page.
    if (modules::openModuleDetailWindow(context_, payload))
        return;
    modules::openModuleDetailInPage(context_, this, payload, {});
}

QCoro::Task<void> CustomerDetailDialog::runMutation(QString action, CustomerRecord customer,
                                                    QString ownerId, QString sourceId,
                                                    QPointer<QWidget> form) {
    const QPointer<CustomerDetailDialog> self(this);
    // form is a QPointer, so a form destroyed mid-request reads as null. Only forms derived from
    // DetailFormBase get the busy state.
    auto* formBase = qobject_cast<DetailFormBase*>(form.data());
    if (formBase)
        formBase->setBusy(true);
    CustomerMutation mutation{action, customer, ownerId, sourceId};
    try {
        const CustomerRecord saved = co_await backend_->mutate(std::move(mutation));
        if (!self)
            co_return;
        // On success, the form's nearest InWindowDialog ancestor is accepted; when no form is
        // passed, nothing is closed.
        for (QWidget* w = form; w; w = w->parentWidget()) {
            if (auto* dialog = qobject_cast<ui::InWindowDialog*>(w)) {
                dialog->accept();
                break;
            }
        }
        // Falls back to the name that was sent when the server returns none.
        const QString name =
            saved.customerName.isEmpty() ? customer.customerName : saved.customerName;
        // In window mode, a claim closes the whole detail once the record is replaced and
        // announced; associations are not reloaded for a claim.
        if (action == u"claim") {
            ui::toastSuccess(this, u"已领取%1"_s.arg(name));
            replaceCustomer(saved);
            Q_EMIT customerSaved(saved);
            if (windowMode())
                Q_EMIT closeRequested();
            co_return;
        }
        // A save made while editing leaves edit mode before the record is replaced, so the footer
        // returns to the normal buttons.
        if (action == u"save" && isEditing())
            cancelEditing();
        replaceCustomer(saved);
        Q_EMIT customerSaved(saved);
        if (action == u"assign-owner")
            ui::toastSuccess(this, name + u"：负责人已分配"_s);
        else if (action == u"merge")
            ui::toastSuccess(this, windowMode() ? name + u"：客户已合并"_s : u"客户已合并"_s);
        else
            ui::toastSuccess(
                this, windowMode() ? name + u"：资料已保存"_s : u"%1 的客户资料已保存"_s.arg(name));
        // Every successful action other than a claim reloads the associations, so the merged data
        // is read again for the saved record.
        loadAssociations();
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        // The busy state is cleared only on failure and only if the form still exists; on success
        // its dialog is accepted instead.
        if (formBase && form)
            formBase->setBusy(false);
        // assign-owner has no text of its own and gets the generic fallback, as any other action
        // would.
        const QString fallback = action == u"claim"   ? u"客户领取失败"_s
                                 : action == u"save"  ? u"客户资料保存失败"_s
                                 : action == u"merge" ? u"客户合并失败"_s
                                                      : u"客户操作失败"_s;
        ui::toastError(this, failureText(error, fallback));
    }
}

QCoro::Task<void> CustomerDetailDialog::runFollowUp(QJsonObject submission, bool) {
    const QPointer<CustomerDetailDialog> self(this);
    // id and name are captured before the await, so the toast names the customer the note was for.
    // The reply replaces the record only if the dialog still shows that customer.
    const QString id = customer_.customerId;
    const QString name = customer_.customerName;
    activity_->postButton()->setEnabled(false);
    try {
        const CustomerRecord saved = co_await backend_->followUp(id, submission);
        if (!self)
            co_return;
        activity_->postButton()->setEnabled(true);
        activity_->clearNote();
        ui::toastSuccess(this, u"%1的跟进已保存"_s.arg(name));
        // The post button was disabled before the request and is re-enabled on both paths; on
        // success the note is also cleared.
        if (saved.customerId == customer_.customerId)
            replaceCustomer(saved);
        loadAssociations();
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        activity_->postButton()->setEnabled(true);
        ui::toastError(this, failureText(error, u"跟进保存失败"_s));
    }
}

QCoro::Task<void> CustomerDetailDialog::runRelativeChange(QString action, QJsonObject relative,
                                                          QPointer<QWidget> form) {
    const QPointer<CustomerDetailDialog> self(this);
    auto* formBase = qobject_cast<DetailFormBase*>(form.data());
    if (formBase)
        formBase->setBusy(true);
    // The relative's own relative_id is sent along for updates and deletes; it is empty for a new
    // relative.
    RelativeChange change{action, customer_.customerId, relative,
                          relative.value(u"relative_id"_s).toString()};
    try {
        // The backend returns the whole relatives list after the change, and that list replaces
        // the one shown.
        const QJsonArray relatives = co_await backend_->changeRelative(std::move(change));
        if (!self)
            co_return;
        for (QWidget* w = form; w; w = w->parentWidget()) {
            if (auto* dialog = qobject_cast<ui::InWindowDialog*>(w)) {
                dialog->accept();
                break;
            }
        }
        setRelatives(relatives);
        // The two modes differ only in the text shown after an update.
        if (windowMode())
            ui::toastSuccess(this, action == u"create"   ? u"关系人已添加"_s
                                   : action == u"delete" ? u"关系人已删除"_s
                                                         : u"关系人已保存"_s);
        else
            ui::toastSuccess(this, action == u"create"   ? u"关系人已添加"_s
                                   : action == u"delete" ? u"关系人已删除"_s
                                                         : u"关系人资料已保存"_s);
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        if (formBase && form)
            formBase->setBusy(false);
        ui::toastError(this, failureText(error, action == u"delete" ? u"删除关系人失败"_s
                                                                    : u"关系人保存失败"_s));
    }
}

void CustomerDetailDialog::askDeleteRelative(const QJsonObject& relative) {
    runDeleteRelative(relative);
}

QCoro::Task<void> CustomerDetailDialog::runDeleteRelative(QJsonObject relative) {
    const QPointer<CustomerDetailDialog> self(this);
    ui::ConfirmOptions options;
    options.title = u"确认删除"_s;
    options.message = u"确定删除关系人「%1」吗？"_s.arg(relative.value(u"name"_s).toString());
    options.confirmText = u"删除"_s;
    options.cancelText = u"取消"_s;
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    // With no form passed, nothing is marked busy and no dialog is accepted. The coroutine waits
    // until the change finishes.
    const QPointer<QWidget> noForm;
    co_await runRelativeChange(u"delete"_s, relative, noForm);
}

void CustomerDetailDialog::askRedeemGift(const QString& recordId) {
    runRedeem(recordId);
}

QCoro::Task<void> CustomerDetailDialog::runRedeem(QString recordId) {
    const QPointer<CustomerDetailDialog> self(this);
    ui::ConfirmOptions options;
    options.title = u"确认领取"_s;
    options.message = u"确认客户已领取该礼品吗？领取后将生成礼品核销记录。"_s;
    options.confirmText = u"确认领取"_s;
    options.cancelText = u"取消"_s;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    if (!self || !confirmed)
        co_return;
    core::WindowContext& context = context_;
    try {
        // A false success is a refusal, reported with its message as a warning rather than as an
        // error.
        const marketing::RedeemOutcome outcome =
            co_await context.store<marketing::MarketingStore>().redeemGiftRecord(recordId);
        if (!self)
            co_return;
        if (!outcome.success) {
            ui::toastWarning(this, outcome.message);
            co_return;
        }
        // The main window's store learns the customer's records as they now are.
        if (windowMode())
            marketing::publishCustomerCouponsUpdate(context_, outcome.records);
        ui::toastSuccess(this, outcome.message);
        // Redraws the gift and coupon tables from the store after the redemption.
        refreshBenefits();
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        ui::toastError(this, failureText(error, u"礼品领取失败"_s));
    }
}

QCoro::Task<void> CustomerDetailDialog::runPlayback(QString recordingId) {
    const QPointer<CustomerDetailDialog> self(this);
    try {
        // Fetches the playback data for the current customer and hands it to player_. The player's
        // warnings reach the user through the connection made in the constructor.
        const QJsonObject playback = co_await backend_->playback(customer_.customerId, recordingId);
        if (!self)
            co_return;
        player_->play(playback);
    } catch (const core::ApiRequestError& error) {
        if (!self)
            co_return;
        ui::toastError(this, failureText(error, u"获取录音失败"_s));
    }
}

void CustomerDetailDialog::applySecondaryResult(const QJsonObject& forwarded) {
    const QString kind = forwarded.value(u"kind"_s).toString();
    const QString action = forwarded.value(u"action"_s).toString();
    const QJsonObject result = forwarded.value(u"result"_s).toObject();
    // Secondary windows send kind, action and result. For relatives, the result must name the
    // current customer, and the list is normalized before it replaces the shown one. Any action
    // other than create reports a save.
    if (kind == u"relative") {
        if (result.value(u"customerID"_s).toString() != customer_.customerId)
            return;
        setRelatives(normalizeRelatives(result.value(u"relatives"_s).toArray()));
        ui::toastSuccess(this, action == u"create" ? u"关系人已添加"_s : u"关系人已保存"_s);
        return;
    }
    // Other kinds need a normalized customer with an id and a matching customerID. The same steps
    // as a successful runMutation then follow, except that no dialog is closed here.
    const CustomerRecord saved = normalizeCustomer(result.value(u"customer"_s).toObject());
    if (saved.customerId.isEmpty() ||
        result.value(u"customerID"_s).toString() != customer_.customerId)
        return;
    replaceCustomer(saved);
    Q_EMIT customerSaved(saved);
    const QString name = saved.customerName;
    ui::toastSuccess(this, action == u"assign-owner" ? name + u"：负责人已分配"_s
                           : action == u"merge"      ? name + u"：客户已合并"_s
                                                     : name + u"：资料已保存"_s);
    loadAssociations();
}

}  // namespace xianyue::customers
