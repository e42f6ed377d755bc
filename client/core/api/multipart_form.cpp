#include "client/core/api/multipart_form.h"

#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkRequest>

namespace xianyue::core {

namespace {

// Names and file names go inside a quoted header parameter: quotes and line breaks are
// percent-encoded, as browsers do, so a file name can never add a header or a parameter.
QByteArray quotedParameter(const QString& value) {
    QByteArray bytes = value.toUtf8();
    bytes.replace('"', "%22");
    bytes.replace('\r', "%0D");
    bytes.replace('\n', "%0A");
    return '"' + bytes + '"';
}

}  // namespace

MultipartForm MultipartForm::upload(FormFile file, QList<std::pair<QString, QString>> fields) {
    MultipartForm form;
    form.fields = std::move(fields);
    form.files.append(std::move(file));
    return form;
}

std::unique_ptr<QHttpMultiPart> buildMultipart(const MultipartForm& form) {
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : form.fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=" + quotedParameter(name));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const FormFile& file : form.files) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=" + quotedParameter(file.partName) +
                              "; filename=" + quotedParameter(file.fileName));
        const QString contentType = file.contentType.isEmpty()
                                        ? QStringLiteral("application/octet-stream")
                                        : file.contentType;
        part.setRawHeader("Content-Type", contentType.simplified().toLatin1());
        part.setBody(file.content);
        multipart->append(part);
    }
    return multipart;
}

}  // namespace xianyue::core
