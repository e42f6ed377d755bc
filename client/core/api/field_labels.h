#pragma once

// Chinese labels for the field keys the service names in its validation failures.

#include <QString>

namespace xianyue::core::field_labels {

// "tourists[0].StartDate" -> "start_date": last dotted part, camel case split, brackets, dots and
// dashes turned into "_", outer "_" removed, lower case.
QString normaliseKey(const QString& key);

// The label of a key after normalisation; "相关字段" for an unknown key.
QString label(const QString& key);

// True for the keys that carry no field ("", "error", "errors", "detail", "message").
bool isGenericKey(const QString& key);

// Replaces every known key that occurs as a whole word (any case) by its label.
QString replaceKnownKeys(const QString& text);

// The first known key, longest keys first, that occurs in `text` as a whole word; empty if none.
QString findKnownKey(const QString& text);

}  // namespace xianyue::core::field_labels
