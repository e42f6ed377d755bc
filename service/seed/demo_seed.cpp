/*
 * Registers the seeders that create the demo agency: one enterprise record, store records from a
 * fixed table, one role record per built-in role and one login per role. Every id comes from
 * SeedContext::stableId on a fixed key, so reruns and other seeders arrive at the same ids without
 * looking records up. Users point at their roles and stores purely by recomputing those keys. The
 * store table is written in two slices, the first three stores and the rest, each by its own
 * seeder.
 */
#include "service/seed/demo_seed.h"

#include "service/auth/password_hasher.h"
#include "service/auth/role_catalogue.h"
#include "service/auth/user_store.h"
#include "service/seed/seed_registry.h"
#include "service/storage/collection_names.h"
#include "service/storage/record_store.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// One row of the fixed store table; status is copied as is, and only the literal "disabled" is
// what the order seeder later treats as a closed store.
struct DemoStore {
    QString code;
    QString name;
    QString phone;
    QString address;
    QString status;
};

// The first three stores came with the first demo; the branches after them are seeded by a
// later seeder so that older data folders get them too.
constexpr int kFirstStores = 3;

// Built once on first call. A store's position in this list is its identity: index i becomes
// stableId("store:i+1"), index 0 is the primary store, and DemoUser::store refers to stores by the
// same index, so new entries belong at the end.
const QList<DemoStore>& demoStores() {
    static const QList<DemoStore> stores = {
        {u"HQ01"_s, u"澄川旅行社总店"_s, u"0571-86120001"_s, u"杭州市上城区望潮路 18 号"_s,
         u"active"_s},
        {u"BJ02"_s, u"澄川旅行社滨江店"_s, u"0571-86120002"_s, u"杭州市滨江区江晖路 236 号"_s,
         u"active"_s},
        {u"XS03"_s, u"澄川旅行社萧山店"_s, u"0571-86120003"_s, u"杭州市萧山区金城路 509 号"_s,
         u"active"_s},
        {u"XH04"_s, u"澄川旅行社西湖店"_s, u"0571-86120004"_s, u"杭州市西湖区文三路 77 号"_s,
         u"active"_s},
        {u"LP05"_s, u"澄川旅行社临平店"_s, u"0571-86120005"_s, u"杭州市临平区迎宾路 312 号"_s,
         u"disabled"_s},
    };
    return stores;
}

// Zero-based list index to a one-based key: index 0 gives stableId("store:1"), index 4 gives
// stableId("store:5").
QString storeId(int index) {
    return SeedContext::stableId(u"store:"_s + QString::number(index + 1));
}

QString roleId(const QString& code) {
    return SeedContext::stableId(u"role:"_s + code);
}

void seedEnterprise(SeedContext& seed) {
    seed.records.insert(collection_names::enterprises(),
                        {{u"id"_s, SeedContext::stableId(u"enterprise"_s)},
                         {u"enterprise_id"_s, SeedContext::stableId(u"enterprise"_s)},
                         {u"name"_s, u"澄川国际旅行社有限公司"_s},
                         {u"enterprise_name"_s, u"澄川国际旅行社有限公司"_s},
                         {u"short_name"_s, u"澄川旅行"_s},
                         {u"contact_phone"_s, u"0571-86120000"_s},
                         {u"phone"_s, u"0571-86120000"_s},
                         {u"address"_s, u"杭州市上城区望潮路 18 号"_s},
                         {u"capabilities"_s, QJsonObject{{u"tourist_refund"_s, u"enabled"_s},
                                                         {u"tour_cost_claim"_s, u"enabled"_s}}},
                         {u"receipt_print_settings"_s, QJsonObject{}}});
}

// Inserts stores in the half-open range [from, to) of demoStores(); sort is the list index and
// is_primary is true for index 0 only, so seeding 3..5 marks neither branch as primary.
void insertStores(SeedContext& seed, int from, int to) {
    const QList<DemoStore>& stores = demoStores();
    for (int i = from; i < to; ++i) {
        const DemoStore& store = stores[i];
        seed.records.insert(collection_names::stores(), {{u"id"_s, storeId(i)},
                                                         {u"store_id"_s, storeId(i)},
                                                         {u"store_code"_s, store.code},
                                                         {u"store_name"_s, store.name},
                                                         {u"name"_s, store.name},
                                                         {u"phone"_s, store.phone},
                                                         {u"address"_s, store.address},
                                                         {u"status"_s, store.status},
                                                         {u"sort"_s, i},
                                                         {u"is_primary"_s, i == 0}});
    }
}

void seedStores(SeedContext& seed) {
    insertStores(seed, 0, kFirstStores);
}

void seedBranchStores(SeedContext& seed) {
    // Runs from kFirstStores to the end of the table, so a store appended to it is picked up here
    // without changing this call.
    insertStores(seed, kFirstStores, int(demoStores().size()));
}

void seedRoles(SeedContext& seed) {
    // Roles are sorted in the order builtInRoles() lists them, starting at 0.
    int sort = 0;
    for (const BuiltInRole& role : builtInRoles()) {
        seed.records.insert(collection_names::roles(),
                            {{u"id"_s, roleId(role.code)},
                             {u"role_id"_s, roleId(role.code)},
                             {u"code"_s, role.code},
                             {u"name"_s, role.name},
                             {u"description"_s, role.description},
                             {u"permissions"_s, QJsonArray::fromStringList(role.permissions)},
                             {u"menus"_s, QJsonArray::fromStringList(role.menus)},
                             {u"sort"_s, sort++},
                             {u"status"_s, u"active"_s},
                             {u"is_system"_s, true}});
    }
}

void seedUsers(SeedContext& seed) {
    struct DemoUser {
        QString username;
        QString realName;
        QString phone;
        QString roleCode;
        int store;
    };
    // store is an index into demoStores(): 0 is the first row, 1 the second.
    const QList<DemoUser> users = {
        {u"admin"_s, u"林望舒"_s, u"13957100001"_s, u"admin"_s, 0},
        {u"manager"_s, u"周映川"_s, u"13957100002"_s, u"store_manager"_s, 1},
        {u"staff"_s, u"许知夏"_s, u"13957100003"_s, u"staff"_s, 1},
        {u"finance"_s, u"沈若溪"_s, u"13957100004"_s, u"finance"_s, 0},
        {u"planner"_s, u"顾远帆"_s, u"13957100005"_s, u"planner"_s, 0},
    };
    for (const DemoUser& user : users) {
        UserAccount account;
        account.userId = SeedContext::stableId(u"user:"_s + user.username);
        account.username = user.username;
        account.phone = user.phone;
        // Each account hashes the shared demo password on its own, so every user logs in with the
        // same password.
        account.passwordHash = seed.hasher.hash(seed.demoPassword);
        account.realName = user.realName;
        account.roleId = roleId(user.roleCode);
        // Only the user whose role code is admin becomes root.
        account.isRoot = user.roleCode == u"admin"_s;
        account.storeId = storeId(user.store);
        // The employee id is derived from the username; the order seeder reads it back as the
        // handler id of a found user.
        account.employeeId = SeedContext::stableId(u"employee:"_s + user.username);
        seed.users.insert(account);
    }
}

}  // namespace

// The numbers rise from enterprise to users, and the users' store and role ids point at what the
// stores (20) and roles (30) seeders write.
void addDemoSeeders(SeedRegistry& seeds) {
    seeds.add(u"enterprise"_s, 10, seedEnterprise);
    seeds.add(u"stores"_s, 20, seedStores);
    seeds.add(u"branch-stores"_s, 21, seedBranchStores);
    seeds.add(u"roles"_s, 30, seedRoles);
    seeds.add(u"users"_s, 40, seedUsers);
}

}  // namespace xianyue::service
