#pragma once

#include <QString>
#include <QStringView>

// Identifiers the client sends to the service, and the keys that make a repeated submission of
// the same form count once.
namespace xianyue::core {

// True for a UUID of versions 1 to 5 in its 8-4-4-4-12 form (hex digits of any case, variant
// digit 8, 9, a or b). Braces, blanks and other versions are refused: ids that fail are left out
// of what is sent rather than passed on.
bool isServiceUuid(QStringView text);

// `prefix` followed by a fresh random UUID without braces. Made once per form and kept across its
// retries, so the service recognises a resent request.
QString makeIdempotencyKey(QStringView prefix);

}  // namespace xianyue::core
