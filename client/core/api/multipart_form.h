#pragma once

// Upload bodies: a file part (named "file" by the service's convention) and plain form fields.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

class QHttpMultiPart;

namespace xianyue::core {

struct FormFile {
    QString fileName;
    QByteArray content;
    QString contentType = QStringLiteral("application/octet-stream");
    QString partName = QStringLiteral("file");
};

struct MultipartForm {
    QList<std::pair<QString, QString>> fields;  // plain fields, e.g. {"scene", "..."}
    QList<FormFile> files;

    // The usual upload: one file in the part "file" plus plain fields.
    static MultipartForm upload(FormFile file, QList<std::pair<QString, QString>> fields = {});
};

// The multipart/form-data body of `form`. Its content type (with the boundary) is left to the
// transport.
std::unique_ptr<QHttpMultiPart> buildMultipart(const MultipartForm& form);

}  // namespace xianyue::core
