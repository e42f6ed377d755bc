/*
 * Turns the command's optional config object into effective ReceiptPrintSettings. Members are read
 * with the shared args decoders, which throw on wrong types, and each accepted value is then
 * clamped or replaced by its default.
 */
#include "host/receipt_printer/receipt_settings.h"

#include "host/command_args.h"

#include <algorithm>

namespace host {

namespace {

const QString kCommand = QStringLiteral("print_yida_yd583_receipt");

// The shared decoders name the key they look up; prefixing the members lets their messages say
// which nested member was wrong ("config.line_spacing").
QJsonObject withQualifiedKeys(const QJsonObject& config) {
    // Every key gains the prefix, so the lookups below must use prefixed names: {"copies": 2}
    // becomes {"config.copies": 2}.
    QJsonObject qualified;
    for (auto it = config.constBegin(); it != config.constEnd(); ++it) {
        qualified.insert(QStringLiteral("config.") + it.key(), it.value());
    }
    return qualified;
}

// Yields the value only when it is present and within [low, high]. For example, copies 7 with
// range 1 to 5 gives the fallback 1, not 5.
int inRangeOr(std::optional<int> value, int low, int high, int fallback) {
    return value && *value >= low && *value <= high ? *value : fallback;
}

}  // namespace

ReceiptPrintSettings decodeReceiptPrintSettings(const std::optional<QJsonObject>& config) {
    ReceiptPrintSettings settings;
    if (!config) {
        return settings;
    }
    const QJsonObject members = withQualifiedKeys(*config);
    const auto fontMode =
        args::optionalString(members, kCommand, QStringLiteral("config.font_mode"));
    const auto lineSpacing =
        args::optionalByte(members, kCommand, QStringLiteral("config.line_spacing"));
    const auto leftMargin =
        args::optionalByte(members, kCommand, QStringLiteral("config.left_margin"));
    const auto feedLines =
        args::optionalByte(members, kCommand, QStringLiteral("config.feed_lines"));
    const auto copies = args::optionalByte(members, kCommand, QStringLiteral("config.copies"));
    const auto cutPaper = args::optionalBool(members, kCommand, QStringLiteral("config.cut_paper"));

    // Any font_mode other than "compact", or none at all, selects the normal font.
    settings.compactFont = fontMode == QStringLiteral("compact");
    settings.lineSpacing = inRangeOr(lineSpacing, 20, 60, settings.lineSpacing);
    // The margin is capped rather than reset: 30 becomes 24, while an absent value keeps 0.
    settings.leftMargin = std::min(leftMargin.value_or(settings.leftMargin), 24);
    settings.feedLines = inRangeOr(feedLines, 1, 10, settings.feedLines);
    settings.copies = inRangeOr(copies, 1, 5, settings.copies);
    settings.cutPaper = cutPaper.value_or(settings.cutPaper);
    return settings;
}

}  // namespace host
