// The rich-text cleaner: whatever the markup, no script, style, event attribute or address other
// than http(s) and the allowed data pictures and PDF survives, and cleaning twice changes nothing.

#include "client/ui/rich_text_cleaner.h"
#include "fuzz/fuzz_support.h"

#include <QRegularExpression>

using namespace xianyue;

// Cleans the fuzzed markup, then scans the lower-cased result with two regular expressions. Each
// tag's name must be on the allowed list, and each double-quoted attribute inside it must not
// start with "on"; a src or href value must begin with an allowed scheme. A plain search for
// script, style and iframe openers follows, and cleaning the output a second time must return the
// same text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString cleaned = ui::cleanRichText(QString::fromUtf8(fuzz::bytesOf(data, size)));
    const QString lower = cleaned.toLower();

    static const QRegularExpression tag(QStringLiteral("<\\s*/?\\s*([a-z0-9]+)([^>]*)>"));
    static const QRegularExpression attribute(QStringLiteral("([a-z-]+)\\s*=\\s*\"([^\"]*)\""));
    static const QStringList allowed = {
        QStringLiteral("a"),      QStringLiteral("b"),   QStringLiteral("br"),
        QStringLiteral("div"),    QStringLiteral("em"),  QStringLiteral("h1"),
        QStringLiteral("h2"),     QStringLiteral("h3"),  QStringLiteral("h4"),
        QStringLiteral("i"),      QStringLiteral("img"), QStringLiteral("li"),
        QStringLiteral("ol"),     QStringLiteral("p"),   QStringLiteral("span"),
        QStringLiteral("strong"), QStringLiteral("u"),   QStringLiteral("ul")};
    for (auto match = tag.globalMatch(lower); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        fuzz::require(allowed.contains(found.captured(1)), "only allowed elements survive");
        for (auto attributes = attribute.globalMatch(found.captured(2)); attributes.hasNext();) {
            const QRegularExpressionMatch pair = attributes.next();
            const QString name = pair.captured(1);
            fuzz::require(!name.startsWith(u"on"), "no event attribute survives");
            if (name == u"src" || name == u"href") {
                const QString address = pair.captured(2).trimmed();
                fuzz::require(address.startsWith(u"http://") || address.startsWith(u"https://") ||
                                  address.startsWith(u"data:image/") ||
                                  address.startsWith(u"data:application/pdf;base64,"),
                              "only http(s) and the allowed data addresses survive");
            }
        }
    }
    fuzz::require(
        !lower.contains(u"<script") && !lower.contains(u"<style") && !lower.contains(u"<iframe"),
        "no script, style or frame element survives");
    // Cleaning the output again catches output that still holds something the cleaner would strip
    // on a second pass.
    fuzz::require(ui::cleanRichText(cleaned) == cleaned, "cleaning is idempotent");
    return 0;
}
