#pragma once

#include "client/modules/module_definition.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The definitions of the catalogue, one function per module, grouped by area in the files beside
// this header. Only module_catalogue.cpp assembles them.
namespace xianyue::modules::catalogue {

// A placeholder record with the members every sample carries, merged with the module's own
// business fields.
SampleRecord sampleRecord(const QString& id, const QString& title, const QString& subtitle,
                          const QString& status, const QString& tab, Tone tone,
                          const QStringList& tags, const QString& owner,
                          const QJsonObject& fields = {});

// System
ModuleDefinition messagesModule();

// Customers and marketing
ModuleDefinition customerLeadsModule();
ModuleDefinition customerCouponsModule();
ModuleDefinition marketingActivitiesModule();
ModuleDefinition premiumCustomersModule();

// Tours
ModuleDefinition tourProductsModule();
ModuleDefinition tourDeparturesModule();
ModuleDefinition tourResourcesModule();
ModuleDefinition tourGroundAgentsModule();
ModuleDefinition tourScatteredPlansModule();

// Goods
ModuleDefinition goodsProductsModule();
ModuleDefinition goodsPurchasesModule();
ModuleDefinition goodsSuppliersModule();
ModuleDefinition goodsInventoryModule();
ModuleDefinition goodsStocktakesModule();
ModuleDefinition goodsOrdersModule();

// Orders
ModuleDefinition ordersModule();

// Finance
ModuleDefinition financeRecordsModule();
ModuleDefinition financePaymentPlansModule();
ModuleDefinition financePayablesModule();
ModuleDefinition financeReconciliationModule();
ModuleDefinition financeInvoicesModule();
ModuleDefinition financeSalariesModule();
ModuleDefinition financeReceivingAccountsModule();
ModuleDefinition financeWechatMerchantModule();

// Office
ModuleDefinition officeAttendanceModule();
ModuleDefinition officeReportsModule();
ModuleDefinition officeApprovalsModule();

// Enterprise
ModuleDefinition enterpriseEmployeesModule();
ModuleDefinition enterpriseStoresModule();
ModuleDefinition enterpriseRolesModule();
ModuleDefinition enterpriseDepartmentsModule();
ModuleDefinition enterpriseSettingsModule();
ModuleDefinition enterpriseSubscriptionModule();
ModuleDefinition enterpriseTicketsModule();
ModuleDefinition enterpriseLogsModule();

}  // namespace xianyue::modules::catalogue
