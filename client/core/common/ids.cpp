/*
 * Checks UUID texts before they are sent to the service and makes prefixed random idempotency
 * keys.
 */
#include "client/core/common/ids.h"

#include <QUuid>

namespace xianyue::core {

namespace {

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

}  // namespace

bool isServiceUuid(QStringView text) {
    constexpr qsizetype kLength = 36;
    if (text.size() != kLength)
        return false;
    for (qsizetype i = 0; i < kLength; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !isHexDigit(text[i]))
            return false;
    }
    // Index 14 holds the version digit and 19 the variant: in xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx
    // they are 4 and 8, so it passes.
    const QChar version = text[14];
    const QChar variant = text[19].toLower();
    return version >= u'1' && version <= u'5' &&
           (variant == u'8' || variant == u'9' || variant == u'a' || variant == u'b');
}

QString makeIdempotencyKey(QStringView prefix) {
    return prefix.toString() + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace xianyue::core
