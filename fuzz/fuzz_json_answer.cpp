// The request layer's reading of a service answer: whatever the status, content type and body,
// the answer is either data or an error with a text to show.

#include "client/core/api/error_messages.h"
#include "client/core/api/json_answer.h"
#include "fuzz/fuzz_support.h"

#include <QJsonDocument>

using namespace xianyue::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static const int statuses[] = {200, 201, 204, 400, 401, 403, 404, 409, 422, 429, 500, 502};
    const int status = statuses[data[0] % (sizeof statuses / sizeof *statuses)];
    const QByteArray type =
        (data[1] & 1) ? QByteArray("application/json") : QByteArray("text/html");
    const QByteArray body = fuzz::bytesOf(data + 2, size - 2);
    const QString path =
        (data[1] & 2) ? QStringLiteral("orders/1/refund-eligibility") : QStringLiteral("customers");

    const auto meaning = readJsonAnswer(path, status, type, body);
    if (const auto* failure = std::get_if<ApiRequestError>(&meaning))
        fuzz::require(!failure->message().isEmpty(), "a failure always has a text");
    else
        fuzz::require(status >= 200 && status < 300, "data only from a success status");

    // Field errors of any shape flatten to texts.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue errors =
        document.isObject() ? document.object().value(u"errors") : QJsonValue();
    for (const QString& line : error_messages::flattenFieldErrors(errors))
        fuzz::require(!line.isNull(), "field error lines are texts");
    return 0;
}
