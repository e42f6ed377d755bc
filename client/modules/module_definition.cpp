/*
 * Maps Tone and FilterType values to their lowercase wire names, and maps tone names back to
 * values.
 */
#include "client/modules/module_definition.h"

#include <array>
#include <utility>

namespace xianyue::modules {

namespace {

constexpr std::array<std::pair<Tone, QStringView>, 5> kToneNames{{
    {Tone::Success, u"success"},
    {Tone::Info, u"info"},
    {Tone::Warn, u"warn"},
    {Tone::Vip, u"vip"},
    {Tone::Danger, u"danger"},
}};

}  // namespace

QString toneName(Tone tone) {
    for (const auto& [candidate, name] : kToneNames) {
        if (candidate == tone)
            return name.toString();
    }
    // Reached only for a value outside the five tones.
    return QStringLiteral("info");
}

std::optional<Tone> toneFromName(QStringView name) {
    for (const auto& [tone, candidate] : kToneNames) {
        if (candidate == name)
            return tone;
    }
    return std::nullopt;
}

QString filterTypeName(FilterType type) {
    switch (type) {
        case FilterType::Keyword:
            return QStringLiteral("keyword");
        case FilterType::Select:
            return QStringLiteral("select");
        case FilterType::Date:
            return QStringLiteral("date");
        case FilterType::DateRange:
            return QStringLiteral("date-range");
    }
    // The switch covers all four filter types, so this return is reached only for a value outside
    // the enumerators.
    return QStringLiteral("keyword");
}

}  // namespace xianyue::modules
