/*
 * Checks the module catalogue and the helpers built around it, using Qt Test. It covers the fixed
 * order of module keys, the structural rules every catalogue entry must meet and the sample rows,
 * and lookups by key and by route. It also covers the route table that leaves out one redirected
 * module, the defaulting done by defineModule, and the stat-card, insight, filter and field
 * builders. Finally it checks the orders module's definition and list configuration, per-tab
 * overrides, and page-size choices. The helpers in the anonymous namespace reduce lists of
 * columns, filters, actions and tabs to their key or label strings, so one QCOMPARE checks both
 * content and order.
 */
#include "client/modules/definition_builders.h"
#include "client/modules/list_configuration.h"
#include "client/modules/module_catalogue.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace xianyue::modules;

namespace {

// Collects column keys in list order, so comparing the result with a QStringList checks membership
// and order together; an empty list gives an empty result.
QStringList keysOf(const QList<Column>& columns) {
    QStringList keys;
    for (const Column& column : columns)
        keys.append(column.key);
    return keys;
}

// The same projection for filters; the overload is picked by the element type of the list passed
// in.
QStringList keysOf(const QList<Filter>& filters) {
    QStringList keys;
    for (const Filter& filter : filters)
        keys.append(filter.key);
    return keys;
}

// Reduces actions to their visible labels, because the labels are what the configuration tests pin
// down.
QStringList labelsOf(const QList<ModuleAction>& actions) {
    QStringList labels;
    for (const ModuleAction& action : actions)
        labels.append(action.label);
    return labels;
}

// Tab values, not tab labels, are what sample rows store in their tab member, so these are the
// strings compared against row data.
QStringList tabValuesOf(const ModuleDefinition& module) {
    QStringList values;
    for (const Tab& tab : module.tabs)
        values.append(tab.value);
    return values;
}

}  // namespace

// Qt Test runs each private slot as a test function, and a slot ending in _data feeds table rows
// to the slot of the same name without that suffix.
class ModuleCatalogueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogueOrder();
    void everyDefinitionIsWellFormed();
    void sampleRecordsCarryTheCommonMembers();
    void lookUps_data();
    void lookUps();
    void routeTableSkipsTheRedirectedModule();
    void secondaryActions_data();
    void secondaryActions();
    void wrapperDefaultsOnlyWhenNoneGiven();
    void builders();
    void ordersDefinition();
    void ordersListConfiguration();
    void tabOverridesReplaceOnlyWhatTheySet();
    void pageSizeChoices_data();
    void pageSizeChoices();
};

// The whole catalogue order is asserted, so adding, removing or moving any module means editing
// this list too.
void ModuleCatalogueTest::catalogueOrder() {
    const QStringList expected{
        u"messages"_s,
        u"customer-leads"_s,
        u"customer-coupons"_s,
        u"marketing-activities"_s,
        u"premium-customers"_s,
        u"tour-products"_s,
        u"tour-departures"_s,
        u"tour-resources"_s,
        u"goods-products"_s,
        u"goods-purchases"_s,
        u"goods-suppliers"_s,
        u"goods-inventory"_s,
        u"goods-stocktakes"_s,
        u"goods-orders"_s,
        u"orders"_s,
        u"finance-records"_s,
        u"finance-payment-plans"_s,
        u"finance-payables"_s,
        u"finance-reconciliation"_s,
        u"finance-invoices"_s,
        u"finance-salaries"_s,
        u"office-attendance"_s,
        u"office-reports"_s,
        u"office-approvals"_s,
        u"enterprise-employees"_s,
        u"enterprise-stores"_s,
        u"enterprise-roles"_s,
        u"enterprise-departments"_s,
        u"enterprise-settings"_s,
        u"enterprise-subscription"_s,
        u"enterprise-tickets"_s,
        u"enterprise-logs"_s,
        u"finance-receiving-accounts"_s,
        u"finance-wechat-merchant"_s,
        u"tour-ground-agents"_s,
        u"tour-scattered-plans"_s,
    };
    QStringList keys;
    for (const ModuleDefinition& module : moduleCatalogue())
        keys.append(module.key);
    QCOMPARE(keys, expected);
}

// The module key, as UTF-8, is used as the failure message, so a broken entry is named in the test
// output.
void ModuleCatalogueTest::everyDefinitionIsWellFormed() {
    QSet<QString> keys;
    QSet<QString> routes;
    for (const ModuleDefinition& module : moduleCatalogue()) {
        const QByteArray where = module.key.toUtf8();
        // Keys and routes must each be unique across the catalogue; checking before inserting
        // makes the second occurrence fail.
        QVERIFY2(!keys.contains(module.key), where);
        QVERIFY2(!routes.contains(module.route), where);
        keys.insert(module.key);
        routes.insert(module.route);
        QVERIFY2(module.route.startsWith(u'/'), where);
        // The frame path is the route with /frame in front, so the route /orders must give
        // /frame/orders.
        QCOMPARE(module.framePath, u"/frame"_s + module.route);
        QVERIFY2(!module.title.isEmpty() && !module.section.isEmpty(), where);
        QVERIFY2(!module.description.isEmpty(), where);
        // Exactly four stat cards and two insights per module, which is the shape the statCards
        // and insights builders produce.
        QVERIFY2(module.stats.size() == 4, where);
        QVERIFY2(module.insights.size() == 2, where);
        QVERIFY2(!module.columns.isEmpty() && !module.filters.isEmpty(), where);
        // A page whose definition has tabs opens on the first; pages without a primary action
        // build their own actions and tabs.
        QVERIFY2(module.primaryAction.isEmpty() == module.tabs.isEmpty(), where);
        // Select filters must offer at least one option; the failure message adds the filter key
        // after the module key.
        for (const Filter& filter : module.filters) {
            if (filter.type == FilterType::Select)
                QVERIFY2(!filter.options.isEmpty(), where + ' ' + filter.key.toUtf8());
        }
    }
}

// Each sample row must carry the seven common members, have an id unique within its module, use a
// tone name that toneFromName accepts, and store tags as an array.
void ModuleCatalogueTest::sampleRecordsCarryTheCommonMembers() {
    const QStringList required{u"id"_s,  u"title"_s, u"subtitle"_s, u"status"_s,
                               u"tab"_s, u"tone"_s,  u"tags"_s};
    for (const ModuleDefinition& module : moduleCatalogue()) {
        QVERIFY2(!module.rows.isEmpty(), module.key.toUtf8());
        QSet<QString> ids;
        for (const SampleRecord& row : module.rows) {
            // The failure message joins the module key and the row id, so a failing row can be
            // found.
            const QByteArray where = (module.key + u' ' + row.value(u"id"_s).toString()).toUtf8();
            for (const QString& member : required)
                QVERIFY2(row.contains(member), where + " lacks " + member.toUtf8());
            QVERIFY2(!ids.contains(row.value(u"id"_s).toString()), where);
            ids.insert(row.value(u"id"_s).toString());
            // toneFromName returns an optional, and an unrecognised name yields no value, which
            // fails here.
            QVERIFY2(toneFromName(row.value(u"tone"_s).toString()).has_value(), where);
            QVERIFY2(row.value(u"tags"_s).isArray(), where);
            // A sample must show up under its own tab.
            if (!module.tabs.isEmpty())
                QVERIFY2(tabValuesOf(module).contains(row.value(u"tab"_s).toString()), where);
        }
    }
}

// An empty expected key means the route lookup must find nothing.
void ModuleCatalogueTest::lookUps_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");

    QTest::newRow("main route") << u"/finance/payables"_s << u"finance-payables"_s;
    // Route lookup also matches a module's frame path: /frame/ground-agents resolves to
    // tour-ground-agents.
    QTest::newRow("frame path") << u"/frame/ground-agents"_s << u"tour-ground-agents"_s;
    // A path that only begins with a known route, such as /orders/extra, must not match, so the
    // lookup compares whole paths.
    QTest::newRow("route that is not a prefix match") << u"/orders/extra"_s << QString();
    QTest::newRow("unknown") << u"/nowhere"_s << QString();
}

void ModuleCatalogueTest::lookUps() {
    QFETCH(QString, path);
    QFETCH(QString, key);
    // findModuleByRoute returns a pointer or null; null is mapped to an empty key so that both
    // cases compare as strings.
    const ModuleDefinition* byRoute = findModuleByRoute(path);
    QCOMPARE(byRoute ? byRoute->key : QString(), key);
    if (!key.isEmpty())
        QCOMPARE(findModule(key), byRoute);
    QCOMPARE(findModule(u"no-such-module"), nullptr);
}

// The route table has one entry fewer than the catalogue because tour-resources has no routes of
// its own; each remaining entry must mirror its module's route, frame path and title.
void ModuleCatalogueTest::routeTableSkipsTheRedirectedModule() {
    const QList<ModuleRoute>& routes = moduleRoutes();
    QCOMPARE(routes.size(), moduleCatalogue().size() - 1);
    for (const ModuleRoute& route : routes) {
        QVERIFY(route.key != u"tour-resources");
        const ModuleDefinition* module = findModule(route.key);
        QVERIFY(module);
        QCOMPARE(route.route, module->route);
        QCOMPARE(route.framePath, module->framePath);
        QCOMPARE(route.title, module->title);
    }
    const ModuleDefinition* resources = findModule(u"tour-resources");
    QVERIFY(resources);
    QVERIFY(!hasOwnRoutes(*resources));

    // Exactly two legacy redirects: the old main path and the old frame path, in that order, each
    // pointing at the matching ground-agents path.
    const QList<RouteRedirect>& redirects = legacyModuleRedirects();
    QCOMPARE(redirects.size(), 2);
    QCOMPARE(redirects[0].from, u"/tour/resources"_s);
    QCOMPARE(redirects[0].to, u"/ground-agents"_s);
    QCOMPARE(redirects[1].from, u"/frame/tour/resources"_s);
    QCOMPARE(redirects[1].to, u"/frame/ground-agents"_s);
    // Both targets are pages of the catalogue.
    for (const RouteRedirect& redirect : redirects)
        QCOMPARE(findModuleByRoute(redirect.to), findModule(u"tour-ground-agents"));
}

// The expected secondary actions depend on whether a definition sets the field at all: left out
// gives the default single export action, while an explicit empty list stays empty.
void ModuleCatalogueTest::secondaryActions_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("actions");

    QTest::newRow("goods page states none") << u"goods-orders"_s << QStringList{u"导出数据"_s};
    QTest::newRow("explicitly empty") << u"office-reports"_s << QStringList();
    QTest::newRow("departments explicitly empty") << u"enterprise-departments"_s << QStringList();
    QTest::newRow("single") << u"finance-salaries"_s << QStringList{u"导出登记"_s};
    QTest::newRow("three") << u"customer-leads"_s
                           << QStringList{u"批量导入线索"_s, u"分配跟进人"_s, u"导出名单"_s};
}

void ModuleCatalogueTest::secondaryActions() {
    QFETCH(QString, key);
    QFETCH(QStringList, actions);
    const ModuleDefinition* module = findModule(key);
    QVERIFY(module);
    QCOMPARE(module->secondaryActions, actions);
}

// defineModule adds the default secondary action only when none is given, and it derives framePath
// from route, so /a/b becomes /frame/a/b.
void ModuleCatalogueTest::wrapperDefaultsOnlyWhenNoneGiven() {
    const ModuleDefinition withNone = defineModule({.key = u"a"_s, .route = u"/a/b"_s});
    QCOMPARE(withNone.secondaryActions, QStringList{u"导出数据"_s});
    QCOMPARE(withNone.framePath, u"/frame/a/b"_s);

    // Passing an empty list on purpose keeps it empty instead of receiving the default.
    const ModuleDefinition withEmpty =
        defineModule({.key = u"b"_s, .route = u"/b"_s, .secondaryActions = QStringList()});
    QVERIFY(withEmpty.secondaryActions.isEmpty());
}

// Given three cards, statCards appends a fixed fourth card with the Success tone; given four, the
// caller's fourth card stays at index 3.
void ModuleCatalogueTest::builders() {
    const QList<StatCard> cards = statCards({u"A"_s, u"1"_s, u"a"_s, u"x"_s, Tone::Info},
                                            {u"B"_s, u"2"_s, u"b"_s, u"y"_s, Tone::Warn},
                                            {u"C"_s, u"3"_s, u"c"_s, u"z"_s, Tone::Vip});
    QCOMPARE(cards.size(), 4);
    QCOMPARE(cards[3], (StatCard{u"异常提醒"_s, u"0"_s, u"安全状态"_s, u"正常"_s, Tone::Success}));
    const StatCard fourth{u"D"_s, u"4"_s, u"d"_s, u"w"_s, Tone::Danger};
    QCOMPARE(statCards(cards[0], cards[1], cards[2], fourth)[3], fourth);

    // insights builds a fixed advice card (Success tone) and a fixed risk card (Warn tone); only
    // desc comes from the two arguments.
    const QList<Insight> advice = insights(u"先做"_s, u"小心"_s);
    QCOMPARE(advice[0].title, u"运营建议"_s);
    QCOMPARE(advice[0].value, u"优先处理"_s);
    QCOMPARE(advice[0].tone, Tone::Success);
    QCOMPARE(advice[0].desc, u"先做"_s);
    QCOMPARE(advice[1].title, u"风险提醒"_s);
    QCOMPARE(advice[1].value, u"需关注"_s);
    QCOMPARE(advice[1].tone, Tone::Warn);
    QCOMPARE(advice[1].desc, u"小心"_s);

    const Filter keyword = keywordFilter();
    QCOMPARE(keyword.key, u"keyword"_s);
    QCOMPARE(keyword.label, u"关键词"_s);
    QCOMPARE(keyword.placeholder, u"搜索名称、编号或负责人"_s);

    // statusFilter puts an option with value all first, then turns each status into an option
    // whose label and value are the same text.
    const Filter status = statusFilter({u"待办"_s, u"完成"_s});
    QCOMPARE(status.key, u"status"_s);
    QCOMPARE(status.label, u"状态"_s);
    QCOMPARE(
        status.options,
        (QList<Option>{{u"全部"_s, u"all"_s}, {u"待办"_s, u"待办"_s}, {u"完成"_s, u"完成"_s}}));

    const Filter owner = ownerFilter();
    QCOMPARE(owner.key, u"owner"_s);
    QCOMPARE(owner.label, u"负责人"_s);
    QCOMPARE(owner.options.first(), (Option{u"全部"_s, u"all"_s}));
    // ownerFilter lists the placeholder staff names after the leading all option, hence one more
    // option than there are names.
    QCOMPARE(owner.options.size(), placeholderStaffNames().size() + 1);

    // categorySelectField uses the fixed key category and, unlike statusFilter, adds no all
    // option.
    const FormField category = categorySelectField(u"类型"_s, {u"甲"_s, u"乙"_s});
    QCOMPARE(category.key, u"category"_s);
    QCOMPARE(category.type, FieldType::Select);
    QCOMPARE(category.options, (QList<Option>{{u"甲"_s, u"甲"_s}, {u"乙"_s, u"乙"_s}}));

    // selectField takes the first option as its value unless a value is given; with no options the
    // value stays unset.
    QCOMPARE(selectField(u"k"_s, u"K"_s, {u"甲"_s, u"乙"_s}).value, QJsonValue(u"甲"_s));
    QCOMPARE(selectField(u"k"_s, u"K"_s, {u"甲"_s, u"乙"_s}, u"乙"_s).value, QJsonValue(u"乙"_s));
    QVERIFY(!selectField(u"k"_s, u"K"_s, {}).value.has_value());
}

// Pins the orders module's visible texts and the order of its filters and columns, so a text
// change in the catalogue must be repeated here.
void ModuleCatalogueTest::ordersDefinition() {
    const ModuleDefinition* orders = findModule(u"orders");
    QVERIFY(orders);
    QCOMPARE(orders->route, u"/orders"_s);
    QCOMPARE(orders->title, u"旅游订单"_s);
    QCOMPARE(orders->description,
             u"处理旅游订单的单笔下单、批量下单、收款登记、游客资料和合同状态"_s);
    QCOMPARE(orders->tabs.first(), (Tab{u"全部"_s, u"all"_s}));
    QStringList cardLabels;
    for (const StatCard& card : orders->stats)
        cardLabels.append(card.label);
    QCOMPARE(cardLabels,
             (QStringList{u"订单总数"_s, u"待确认订单"_s, u"待财务确认"_s, u"退款处理中"_s}));
    QCOMPARE(keysOf(orders->filters), (QStringList{u"keyword"_s, u"status"_s, u"owner"_s}));
    QCOMPARE(orders->filters[0].label, u"订单/客户"_s);
    QCOMPARE(orders->filters[0].placeholder, u"搜索订单号、客户或线路"_s);
    QCOMPARE(keysOf(orders->columns), (QStringList{u"title"_s, u"customer"_s, u"routeName"_s,
                                                   u"amount"_s, u"status"_s, u"owner"_s}));
    // Index 3 is the amount column, which must be right aligned.
    QCOMPARE(orders->columns[3].align, ColumnAlign::Right);
    QCOMPARE(orders->formTitle, u"新建旅游订单"_s);
}

// listConfiguration returns null for a module without a list configuration, such as messages.
void ModuleCatalogueTest::ordersListConfiguration() {
    QCOMPARE(listConfiguration(u"messages"), nullptr);
    const ListConfiguration* config = listConfiguration(u"orders");
    QVERIFY(config);
    QCOMPARE(config->listTitle, u"订单列表"_s);
    QCOMPARE(config->listDescription, u"订单搜索、批量下单、游客资料和收退款处理"_s);
    QVERIFY(config->selectable);
    QCOMPARE(config->pageSize, 10);

    // The list configuration uses snake-case field names, unlike the catalogue definition's
    // filters and columns, and is checked in full order.
    QCOMPARE(
        keysOf(config->filters),
        (QStringList{u"keyword"_s, u"status_filter_code"_s, u"store_id"_s, u"product_name"_s,
                     u"departure_id"_s, u"handler_name"_s, u"departure_date"_s, u"order_date"_s}));
    QCOMPARE(config->filters[0].placeholder, u"请输入订单编号或客户姓名"_s);
    QCOMPARE(config->filters[1].options.first(), (Option{u"全部订单状态"_s, u"all"_s}));
    QCOMPARE(config->filters[1].options.last(), (Option{u"已完成"_s, u"completed"_s}));
    // Indices 6 and 7 are departure_date and order_date, which must both be date ranges.
    QCOMPARE(config->filters[6].type, FilterType::DateRange);
    QCOMPARE(config->filters[7].type, FilterType::DateRange);

    QCOMPARE(
        keysOf(config->columns),
        (QStringList{u"row_no"_s, u"order_no"_s, u"customer_name"_s, u"product_name"_s,
                     u"order_type"_s, u"total_amount"_s, u"order_status"_s, u"store_name"_s,
                     u"activity_name"_s, u"destination"_s, u"order_date"_s, u"handler_name"_s}));
    // Index 0 is row_no, centred; index 5 is total_amount, right aligned.
    QCOMPARE(config->columns[0].align, ColumnAlign::Center);
    QCOMPARE(config->columns[5].align, ColumnAlign::Right);

    QCOMPARE(labelsOf(config->toolbarActions),
             (QStringList{u"导出订单"_s, u"新增订单"_s, u"批量下单"_s}));
    QCOMPARE(config->toolbarActions[1].kind, ActionKind::Edit);
    QCOMPARE(config->toolbarActions[2].kind, ActionKind::List);
    QCOMPARE(config->batchActions.size(), 1);
    QVERIFY(config->batchActions[0].batchScope);
    QVERIFY(config->batchActions[0].requiresSelection);
    QCOMPARE(labelsOf(config->rowActions), (QStringList{u"详情"_s, u"最终结算"_s, u"编辑"_s,
                                                        u"新增收款"_s, u"新增退款"_s, u"删除"_s}));
    // Only the action keyed delete_order may carry the danger flag, and it must carry it.
    for (const ModuleAction& action : config->rowActions)
        QCOMPARE(action.danger, action.key == u"delete_order");
    QCOMPARE(config->rowActions[3].kind, ActionKind::Finance);
    QCOMPARE(config->rowActions[4].kind, ActionKind::Review);
}

// forTab starts from the base configuration and replaces only the fields set in the tab's entry.
// Here the title and page size change while the columns are inherited. The result carries no
// tabConfigs of its own, and a tab without an entry gets the base values.
void ModuleCatalogueTest::tabOverridesReplaceOnlyWhatTheySet() {
    ListConfiguration config;
    config.listTitle = u"列表"_s;
    config.pageSize = 10;
    config.columns = {{u"a"_s, u"A"_s}};
    config.tabConfigs.insert(u"archived"_s, {.listTitle = u"归档"_s, .pageSize = 50});

    const ListConfiguration archived = config.forTab(u"archived"_s);
    QCOMPARE(archived.listTitle, u"归档"_s);
    QCOMPARE(archived.pageSize, 50);
    QCOMPARE(archived.columns, config.columns);
    QVERIFY(archived.tabConfigs.isEmpty());

    const ListConfiguration other = config.forTab(u"all"_s);
    QCOMPARE(other.listTitle, u"列表"_s);
    QCOMPARE(other.pageSize, 10);
}

// pageSizeChoices adds the configured size to the base choices 10, 20 and 50 in ascending order.
// It adds nothing for a duplicate or for 0: 15 gives 10, 15, 20, 50; 100 gives 10, 20, 50, 100.
void ModuleCatalogueTest::pageSizeChoices_data() {
    QTest::addColumn<int>("configured");
    QTest::addColumn<QList<int>>("choices");

    QTest::newRow("default") << 10 << QList<int>{10, 20, 50};
    QTest::newRow("in between") << 15 << QList<int>{10, 15, 20, 50};
    QTest::newRow("larger") << 100 << QList<int>{10, 20, 50, 100};
    QTest::newRow("duplicate") << 50 << QList<int>{10, 20, 50};
    QTest::newRow("nonsense ignored") << 0 << QList<int>{10, 20, 50};
}

void ModuleCatalogueTest::pageSizeChoices() {
    QFETCH(int, configured);
    QFETCH(QList<int>, choices);
    QCOMPARE(xianyue::modules::pageSizeChoices(configured), choices);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which is enough because no widgets
// are created.
QTEST_GUILESS_MAIN(ModuleCatalogueTest)
#include "tst_module_catalogue.moc"
