#pragma once

// Shared by the fuzz targets: the input as text, a failure that stops the fuzzer with the input
// that caused it, and splitting one input into several values.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A property that must hold for every input; libFuzzer keeps the input that broke it.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// The input's parts between separator bytes (0x1F), at most `limit` of them.
inline QList<QByteArray> partsOf(const QByteArray& input, int limit) {
    QList<QByteArray> parts = input.split('\x1f');
    while (parts.size() > limit)
        parts.removeLast();
    return parts;
}

// The input as a JSON object: the document when it is one, else an object whose members are
// the input's parts as texts (so the readers see odd values of every member they read).
inline QJsonObject objectOf(const QByteArray& input) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(input, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
        return document.object();
    return {};
}

}  // namespace fuzz
