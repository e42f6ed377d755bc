#pragma once

#include "client/core/api/request_options.h"

namespace xianyue::core {

// Request options for a verb and a body. Coroutines build their options through these:
// GCC 12 cannot keep designated initialisers or string literals alive across a co_await.
inline RequestOptions postRequest(RequestBody body = {}) {
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = std::move(body);
    return options;
}

inline RequestOptions putRequest(RequestBody body) {
    RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    options.body = std::move(body);
    return options;
}

}  // namespace xianyue::core
