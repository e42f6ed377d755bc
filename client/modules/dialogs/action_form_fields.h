#pragma once

// How the fields of a generic action form become the widget kit's form descriptions, and how the
// kit's values become the JSON values a submission carries.

#include "client/modules/form_field.h"
#include "client/ui/form_builder.h"

#include <QJsonObject>
#include <QList>
#include <QVariantMap>

namespace xianyue::modules {

// The texts of a name/value editor for the forms that name theirs (tourists, activity products,
// coupon package items); the kit's neutral texts for any other key.
ui::NameValueTexts pairTextsFor(const QString& key);

ui::FormFieldDescription formFieldDescription(const FormField& field);
QList<ui::FormFieldDescription> formFieldDescriptions(const QList<FormField>& fields);

// The form's values as JSON: texts, numbers, true/false, lists of texts, lists of name/value
// pairs.
QJsonObject formValuesJson(const QVariantMap& values);

}  // namespace xianyue::modules
