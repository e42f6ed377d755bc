/*
 * Builds the demo tour catalogue in a single seeder, "tours" at order 50. That seeder writes tour
 * types, employees, products, then departures with their ground arrangements, all as RecordStore
 * inserts. Records point at each other through stableId keys ("product:N", "departure:N:M",
 * "employee:…") computed from positions in the fixed tables demoProducts and demoEmployees.
 * Reordering those tables therefore changes which ids and leaders each record gets. Departure
 * dates and statuses are counted from orders::businessToday, so the seeded plan moves with the day
 * the seeder runs.
 */
#include "service/seed/tour_seed.h"

#include "service/orders/business_day.h"
#include "service/seed/seed_registry.h"
#include "service/storage/record_store.h"
#include "service/tours/tour_collections.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

struct DemoProduct {
    QString code;
    QString name;
    QString destination;
    QString type;  // a tour type's name
    int days;
    int adultPrice;
    int childPrice;
    // Most entries keep the default; the last three set "draft" or "inactive", and drafts get no
    // departures.
    QString status = u"active"_s;
};

// A product's position p in this list fixes its id (productId(p)), its leader and its staggered
// departure days.
const QList<DemoProduct>& demoProducts() {
    static const QList<DemoProduct> products = {
        {u"YN06"_s, u"云南昆明大理丽江双飞6日游"_s, u"云南丽江"_s, u"跟团游"_s, 6, 4280, 3280},
        {u"BJ05"_s, u"北京故宫长城高铁5日游"_s, u"北京"_s, u"跟团游"_s, 5, 3580, 2680},
        {u"SY05"_s, u"三亚亚龙湾海景双飞5日游"_s, u"海南三亚"_s, u"自由行"_s, 5, 4680, 3880},
        {u"XA04"_s, u"西安兵马俑华清宫4日游"_s, u"陕西西安"_s, u"跟团游"_s, 4, 2980, 2180},
        {u"HS02"_s, u"黄山宏村西递2日游"_s, u"安徽黄山"_s, u"周边游"_s, 2, 880, 580},
        {u"GL04"_s, u"桂林漓江阳朔双飞4日游"_s, u"广西桂林"_s, u"跟团游"_s, 4, 3280, 2480},
        {u"XM03"_s, u"厦门鼓浪屿土楼3日游"_s, u"福建厦门"_s, u"国内游"_s, 3, 1980, 1380},
        {u"ZJJ05"_s, u"张家界天门山凤凰古城5日游"_s, u"湖南张家界"_s, u"跟团游"_s, 5, 3880, 2880},
        {u"QD04"_s, u"青岛崂山海滨4日游"_s, u"山东青岛"_s, u"国内游"_s, 4, 2580, 1880},
        {u"CQ04"_s, u"重庆武隆山城4日游"_s, u"重庆"_s, u"国内游"_s, 4, 2680, 1980},
        {u"CD05"_s, u"成都九寨沟熊猫基地5日游"_s, u"四川九寨沟"_s, u"跟团游"_s, 5, 4580, 3580},
        {u"XJ08"_s, u"新疆伊犁喀纳斯8日游"_s, u"新疆伊犁"_s, u"国内游"_s, 8, 7980, 6280},
        {u"XZ07"_s, u"西藏拉萨林芝7日游"_s, u"西藏拉萨"_s, u"国内游"_s, 7, 6880, 5680},
        {u"HEB05"_s, u"哈尔滨雪乡冰雪5日游"_s, u"黑龙江哈尔滨"_s, u"跟团游"_s, 5, 3980, 3180},
        {u"NMG06"_s, u"内蒙古呼伦贝尔草原6日游"_s, u"内蒙古呼伦贝尔"_s, u"国内游"_s, 6, 5280, 4180},
        {u"WYS03"_s, u"武夷山大红袍茶园3日游"_s, u"福建武夷山"_s, u"周边游"_s, 3, 1680, 1180},
        {u"QDH02"_s, u"千岛湖森林氧吧2日游"_s, u"浙江千岛湖"_s, u"周边游"_s, 2, 680, 480},
        {u"WZ02"_s, u"乌镇西塘水乡2日游"_s, u"浙江乌镇"_s, u"周边游"_s, 2, 760, 520},
        {u"PT03"_s, u"普陀山朱家尖3日游"_s, u"浙江舟山"_s, u"周边游"_s, 3, 1280, 880},
        {u"MGS02"_s, u"莫干山民宿度假2日游"_s, u"浙江湖州"_s, u"自由行"_s, 2, 980, 680},
        {u"JP06"_s, u"日本东京富士山京都6日游"_s, u"日本"_s, u"出境游"_s, 6, 8980, 7680},
        {u"TH06"_s, u"泰国曼谷芭提雅6日游"_s, u"泰国"_s, u"出境游"_s, 6, 4980, 4280},
        {u"SG05"_s, u"新加坡圣淘沙5日游"_s, u"新加坡"_s, u"出境游"_s, 5, 6580, 5680},
        {u"KR05"_s, u"韩国首尔济州岛5日游"_s, u"韩国"_s, u"出境游"_s, 5, 4580, 3980},
        {u"MV07"_s, u"马尔代夫海岛7日自由行"_s, u"马尔代夫"_s, u"自由行"_s, 7, 15800, 12800},
        {u"EU12"_s, u"法瑞意德四国12日游"_s, u"欧洲"_s, u"出境游"_s, 12, 21800, 19800},
        {u"AU09"_s, u"澳大利亚悉尼墨尔本9日游"_s, u"澳大利亚"_s, u"出境游"_s, 9, 16800, 14800},
        {u"HK04"_s, u"香港澳门4日游"_s, u"香港澳门"_s, u"出境游"_s, 4, 3680, 2980, u"draft"_s},
        {u"DH07"_s, u"敦煌张掖丝路7日游"_s, u"甘肃敦煌"_s, u"国内游"_s, 7, 6280, 5280, u"draft"_s},
        {u"LJ03"_s, u"庐山景德镇3日游"_s, u"江西庐山"_s, u"周边游"_s, 3, 1480, 980,
         u"inactive"_s},
    };
    return products;
}

QString productId(int product) {
    // Keys are 1-based while the index is 0-based: p = 0 gives "product:1", p = 29 gives
    // "product:30".
    return SeedContext::stableId(u"product:"_s + QString::number(product + 1));
}

QString departureId(int product, int run) {
    // Both parts are shifted to 1-based, e.g. product 2, run 0 gives "departure:3:1".
    return SeedContext::stableId(u"departure:%1:%2"_s.arg(product + 1).arg(run + 1));
}

struct DemoEmployee {
    QString key;  // stable id key; the demo users' keys match their employee ids
    QString name;
    QString status;
};

// Positions matter: products take leaders from indexes 4 to 7 and departures from 5 to 7, so the
// last entry (status 离职) is never picked as a leader.
const QList<DemoEmployee>& demoEmployees() {
    static const QList<DemoEmployee> employees = {
        {u"employee:admin"_s, u"林望舒"_s, u"在职"_s},
        {u"employee:manager"_s, u"周映川"_s, u"在职"_s},
        {u"employee:staff"_s, u"许知夏"_s, u"在职"_s},
        {u"employee:finance"_s, u"沈若溪"_s, u"在职"_s},
        {u"employee:planner"_s, u"顾远帆"_s, u"在职"_s},
        {u"employee:guide-1"_s, u"陆清和"_s, u"在职"_s},
        {u"employee:guide-2"_s, u"程亦舟"_s, u"在职"_s},
        {u"employee:guide-3"_s, u"苏晚晴"_s, u"在职"_s},
        {u"employee:guide-4"_s, u"韩书白"_s, u"离职"_s},
    };
    return employees;
}

// Finished tours have ended, running ones are on the road today, the rest are recruiting.
QString departureStatus(const QDate& departure, const QDate& back, const QDate& today) {
    // Both ends are inclusive days. A 5-day tour that left three days ago returns tomorrow, so
    // back is not before today and departure <= today gives "in_progress"; a tour that returned
    // yesterday is "completed".
    if (back < today) {
        return u"completed"_s;
    }
    return departure <= today ? u"in_progress"_s : u"recruiting"_s;
}

QJsonArray priceOptions(const DemoProduct& product) {
    const double adult = product.adultPrice;
    return QJsonArray{
        QJsonObject{{u"id"_s, u"po-adult"_s}, {u"description"_s, u"成人价"_s},
                    {u"price"_s, adult}, {u"settlement_price"_s, adult * 0.78},
                    {u"is_default"_s, true}, {u"status"_s, u"active"_s}, {u"sort"_s, 1}},
        QJsonObject{{u"id"_s, u"po-child"_s}, {u"description"_s, u"儿童价（不占床）"_s},
                    {u"price"_s, product.childPrice},
                    {u"settlement_price"_s, product.childPrice * 0.8}, {u"is_default"_s, false},
                    {u"status"_s, u"active"_s}, {u"sort"_s, 2}}};
}

// Day 1 is the outbound leg and the last day the return leg, with no hotel on the last day. Middle
// days are numbered as stations from 1, so day 3 is station 2. A 2-day product has only the two
// travel days.
QJsonArray itinerary(const DemoProduct& product) {
    QJsonArray days;
    for (int day = 1; day <= product.days; ++day) {
        const bool first = day == 1;
        const bool last = day == product.days;
        const QString title = first  ? u"杭州出发—抵达"_s + product.destination
                              : last ? product.destination + u"—返回杭州"_s
                                     : product.destination + u"深度游览（第 %1 站）"_s.arg(day - 1);
        days.append(QJsonObject{
            {u"id"_s, u"day-%1"_s.arg(day)},
            {u"day_number"_s, day},
            {u"title"_s, title},
            {u"transportation"_s, first || last ? u"飞机 / 高铁"_s : u"旅游大巴"_s},
            {u"accommodation"_s, last ? QString() : u"当地四钻酒店"_s},
            {u"meals"_s, first ? u"晚餐"_s : last ? u"早餐"_s : u"早餐、午餐、晚餐"_s},
            {u"attractions"_s, first || last ? QString() : product.destination + u"核心景区"_s},
            {u"description"_s,
             u"<p><strong>行程亮点：</strong>"_s + title +
                 u"。</p><ul><li>专业管家全程陪同</li><li>自由活动时间充足</li></ul>"_s}});
    }
    return days;
}

void seedTourTypes(SeedContext& seed) {
    // The Chinese names here must match DemoProduct::type exactly, since products store the type's
    // name rather than its id. These ids are fixed strings, not stableId values.
    const QList<std::tuple<QString, QString, QString, int>> types = {
        {u"TYPE-TOUR-001"_s, u"国内游"_s, u"domestic"_s, 10},
        {u"TYPE-TOUR-002"_s, u"出境游"_s, u"international"_s, 20},
        {u"TYPE-TOUR-003"_s, u"周边游"_s, u"local"_s, 30},
        {u"TYPE-TOUR-004"_s, u"跟团游"_s, u"group_tour"_s, 40},
        {u"TYPE-TOUR-005"_s, u"自由行"_s, u"self_tour"_s, 50}};
    for (const auto& [id, name, code, sort] : types) {
        seed.records.insert(tours::tourTypesCollection(), {{u"id"_s, id},
                                                           {u"tour_type_id"_s, id},
                                                           {u"name"_s, name},
                                                           {u"code"_s, code},
                                                           {u"sort"_s, sort}});
    }
}

void seedEmployees(SeedContext& seed) {
    for (const DemoEmployee& employee : demoEmployees()) {
        // The id comes from the employee's key, so the same key in another seeder yields the same
        // employee id.
        const QString id = SeedContext::stableId(employee.key);
        seed.records.insert(tours::employeesCollection(), {{u"id"_s, id},
                                                           {u"employee_id"_s, id},
                                                           {u"name"_s, employee.name},
                                                           {u"status"_s, employee.status}});
    }
}

void seedProducts(SeedContext& seed) {
    const QList<DemoProduct>& products = demoProducts();
    const QList<DemoEmployee>& leaders = demoEmployees();
    for (int p = 0; p < products.size(); ++p) {
        const DemoProduct& product = products[p];
        const QString id = productId(p);
        // The leader cycles through indexes 4 to 7: p = 0 takes index 4, p = 5 takes index 5, p =
        // 7 takes index 7.
        const DemoEmployee& leader = leaders[4 + p % 4];
        // Tours of five days or more count as 长线 (long line), shorter ones as 短线.
        const bool longHaul = product.days >= 5;
        // Price and duration are written under several field names with the same values. The
        // settlement price uses the same 78% as the adult price option. share_view_count is p * 7
        // % 31, e.g. p = 5 gives 4.
        seed.records.insert(
            tours::productsCollection(),
            {{u"id"_s, id},
             {u"product_id"_s, id},
             {u"product_code"_s, product.code},
             {u"product_name"_s, product.name},
             {u"name"_s, product.name},
             {u"destination"_s, product.destination},
             {u"departure_city"_s, u"杭州"_s},
             {u"tour_type"_s, product.type},
             {u"line_type"_s, longHaul ? u"长线"_s : u"短线"_s},
             {u"duration_days"_s, product.days},
             {u"duration"_s, product.days},
             {u"adult_price"_s, product.adultPrice},
             {u"price_adult"_s, product.adultPrice},
             {u"price"_s, product.adultPrice},
             {u"settlement_price"_s, product.adultPrice * 0.78},
             {u"child_price"_s, product.childPrice},
             {u"price_options"_s, priceOptions(product)},
             {u"status"_s, product.status},
             {u"leader_id"_s, SeedContext::stableId(leader.key)},
             {u"leader_name"_s, leader.name},
             {u"overview"_s, u"杭州往返，全程舒适用车\n精选酒店，含当地特色餐\n专属管家一路随行"_s},
             {u"highlights"_s, product.destination + u"核心景点一次看全\n小团出行，节奏从容"_s},
             {u"includes"_s, u"往返大交通、行程内用车、住宿、所列餐食、景点首道门票、导游服务"_s},
             {u"excludes"_s, u"单房差、个人消费、行程外自费项目"_s},
             {u"notes"_s, u"请携带有效身份证件；老人及儿童需有成人陪同"_s},
             {u"description"_s, u"<h2>"_s + product.name +
                                    u"</h2><p>甄选路线，<strong>品质纯玩</strong>，<em>无购物</em>。</p>"_s},
             {u"itineraries"_s, itinerary(product)},
             {u"optional_fee_packages"_s,
              QJsonArray{QJsonObject{{u"id"_s, u"pkg-1"_s},
                                     {u"name"_s, u"特色演出套票"_s},
                                     {u"content"_s, u"当地特色演出一场"_s},
                                     {u"price"_s, 280},
                                     {u"settlement_price"_s, 200}}}},
             {u"share_view_count"_s, p * 7 % 31},
             {u"sort"_s, p}});
    }
}

// Departures every two weeks, from six months back to six months ahead, each product on its
// own day: a year of the plan, more than one page of 500.
void seedDepartures(SeedContext& seed) {
    const QDate today = orders::businessToday();
    const QList<DemoProduct>& products = demoProducts();
    const QList<DemoEmployee>& leaders = demoEmployees();
    for (int p = 0; p < products.size(); ++p) {
        const DemoProduct& product = products[p];
        // Only drafts are skipped; the inactive product still gets its departures.
        if (product.status == u"draft"_s) {
            continue;
        }
        int run = 0;
        // The first departure is 182 days back, shifted by p % 21 so products do not share days,
        // and runs repeat every 14 days up to 182 days ahead. For p = 0 that is offsets -182 to
        // 182, 27 runs; for p = 20 it starts at -162, giving 25 runs.
        for (QDate departure = today.addDays(-182 + p % 21); departure <= today.addDays(182);
             departure = departure.addDays(14), ++run) {
            // The return day counts the departure day itself, so a 5-day tour returns four days
            // later.
            const QDate back = departure.addDays(product.days - 1);
            // Capacity steps through 20, 25, 30, 35 and 40; e.g. p = 3, run = 4 gives 7 % 5 = 2,
            // so 30 seats.
            const int capacity = 20 + 5 * ((p + run) % 5);
            QString status = departureStatus(departure, back, today);
            // Only departures still recruiting can become cancelled, e.g. p = 0 at run 7 or p = 3
            // at run 4.
            if ((p + run) % 23 == 7 && status == u"recruiting"_s) {
                status = u"cancelled"_s;
            }
            const QString runId = departureId(p, run);
            // Departure leaders cycle through indexes 5 to 7 with p + run, independent of the
            // product's own leader.
            const DemoEmployee& leader = leaders[5 + (p + run) % 3];
            // accounting_status is "settled" on every third completed run, "accounted" on the
            // other completed runs and "pending" otherwise. The remark is set on every fourth run.
            seed.records.insert(
                tours::departuresCollection(),
                {{u"id"_s, runId},
                 {u"departure_id"_s, runId},
                 {u"product_id"_s, productId(p)},
                 {u"product_name"_s, product.name},
                 {u"tour_code"_s, product.code + u"-"_s + departure.toString(u"yyMMdd"_s)},
                 {u"departure_date"_s, orders::dayText(departure)},
                 {u"return_date"_s, orders::dayText(back)},
                 {u"departure_city"_s, u"杭州"_s},
                 {u"adult_price"_s, product.adultPrice},
                 {u"price_adult"_s, product.adultPrice},
                 {u"child_price"_s, product.childPrice},
                 {u"max_capacity"_s, capacity},
                 {u"total_seats"_s, capacity},
                 {u"status"_s, status},
                 {u"leader_id"_s, SeedContext::stableId(leader.key)},
                 {u"leader_name"_s, leader.name},
                 {u"internal_remark"_s, run % 4 == 0 ? u"注意核对酒店房型"_s : QString()},
                 {u"accounting_status"_s,
                  status == u"completed"_s ? (run % 3 == 0 ? u"settled"_s : u"accounted"_s)
                                           : u"pending"_s}});
            // Ground arrangements on every other departure.
            if (run % 2 == 0 && status != u"cancelled"_s) {
                // An arrangement counts as paid only once its departure has completed; unpaid ones
                // are confirmed only on every fourth run.
                const bool paid = status == u"completed"_s;
                // The ground cost is 30% of a full coach at the adult price, e.g. 30 seats × 4280
                // × 0.3 = 38520. The phone number's suffix is 1000 + p, so it differs per product.
                seed.records.insert(
                    tours::arrangementsCollection(),
                    {{u"departure_id"_s, runId},
                     {u"agent_name"_s, product.destination + u"地接旅行社"_s},
                     {u"agent_id"_s, SeedContext::stableId(u"agent:"_s + product.code)},
                     {u"contact_person"_s, u"王经理"_s},
                     {u"contact_phone"_s, u"0571-8800%1"_s.arg(1000 + p)},
                     {u"address"_s, product.destination},
                     {u"total_cost"_s, capacity * product.adultPrice * 0.3},
                     {u"payable_amount"_s, capacity * product.adultPrice * 0.3},
                     {u"confirmation_status"_s, paid || run % 4 == 0 ? u"confirmed"_s
                                                                    : u"pending"_s},
                     {u"payable_status"_s, paid ? u"paid"_s : u"unpaid"_s},
                     {u"remark"_s, u"含当地用车与导游"_s}});
                // The insurance arrangement costs 15 per seat, e.g. 450 for 30 seats, and is
                // always confirmed.
                seed.records.insert(tours::arrangementsCollection(),
                                    {{u"departure_id"_s, runId},
                                     {u"items"_s, QJsonObject{{u"name"_s, u"旅游意外险"_s},
                                                              {u"remark"_s, u"全团投保"_s}}},
                                     {u"total_cost"_s, capacity * 15},
                                     {u"confirmation_status"_s, u"confirmed"_s},
                                     {u"payable_status"_s, paid ? u"paid"_s : u"unpaid"_s}});
            }
        }
    }
}

// All four steps run within the one "tours" seeder, so they share its transaction and its single
// seeded marker.
void seedTours(SeedContext& seed) {
    seedTourTypes(seed);
    seedEmployees(seed);
    seedProducts(seed);
    seedDepartures(seed);
}

}  // namespace

void addTourSeeders(SeedRegistry& seeds) {
    // Order 50 places this seeder relative to other seeders by the registry's ascending sort.
    seeds.add(u"tours"_s, 50, seedTours);
}

}  // namespace xianyue::service
