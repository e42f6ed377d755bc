// What the program reads back from its own storage and from other windows: the persisted login
// record's user and a dialog window's payload. Any text decodes or is refused, and a payload
// survives its own encoding.

#include "client/core/dialogs/dialog_payload.h"
#include "client/core/session/session_record.h"
#include "fuzz/fuzz_support.h"

#include <QJsonDocument>

using namespace xianyue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytesOf(data, size);
    const QJsonObject record = fuzz::objectOf(input);
    const core::CurrentUser user = core::currentUserFromRecord(record);
    // What is written back reads as the same user.
    const core::CurrentUser again = core::currentUserFromRecord(core::currentUserToJson(user));
    fuzz::require(again.user_id == user.user_id && again.role_code == user.role_code,
                  "a user survives writing and reading");

    const QString text = QString::fromUtf8(input);
    if (const auto payload = core::decodeDialogPayload(text)) {
        const auto back = core::decodeDialogPayload(core::encodeDialogPayload(*payload));
        fuzz::require(back.has_value() && *back == *payload, "a payload survives its encoding");
    }
    return 0;
}
