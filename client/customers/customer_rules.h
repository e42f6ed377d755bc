#pragma once

#include <QString>
#include <QStringView>

// Checks that the customer forms and the import share.
namespace xianyue::customers {

// Blanks and hyphens removed.
QString normalizePhone(QStringView text);
// An optional "+" and 7 to 20 digits, after normalising.
bool isValidPhone(QStringView text);

// "男" for 男, male, m, M; "女" for 女, female, f, F; empty otherwise (import rows).
QString importGender(QStringView text);
// `enterprise` for 企业客户, 企业, enterprise; `individual` otherwise.
QString importCustomerType(QStringView text);
// Split at 、 , ， ; ； | / and joined with "、", empty parts dropped.
QString joinTagNames(QStringView text);

}  // namespace xianyue::customers
