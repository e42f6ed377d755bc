#pragma once

#include <QJsonObject>

#include <optional>

namespace host {

// The effective print settings of one receipt, every value already inside what the printer takes.
struct ReceiptPrintSettings {
    bool compactFont = false;
    int lineSpacing = 30;  // printer motion units
    int leftMargin = 0;    // characters of 8 dots
    int feedLines = 4;
    int copies = 1;
    bool cutPaper = false;

    friend bool operator==(const ReceiptPrintSettings&, const ReceiptPrintSettings&) = default;
};

// Decodes the command's `config` (absent or null: every default). Unknown members are ignored;
// a member of the wrong JSON type or a number outside 0 to 255 fails with the bridge's decoding
// message. Values the printer cannot use fall back to their defaults or are capped.
ReceiptPrintSettings decodeReceiptPrintSettings(const std::optional<QJsonObject>& config);

}  // namespace host
