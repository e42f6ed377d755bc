#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace xianyue::service {

struct MultipartPart {
    QString name;
    QString fileName;  // empty for a plain form field
    QByteArray contentType;
    QByteArray data;

    bool isFile() const { return !fileName.isEmpty(); }
};

// A multipart/form-data body split into its parts.
class MultipartForm {
public:
    // Nothing when the content type is not multipart/form-data with a boundary or the body
    // does not follow it.
    static std::optional<MultipartForm> parse(const QByteArray& contentType,
                                              const QByteArray& body);

    const MultipartPart* part(const QString& name) const;
    QString field(const QString& name) const;  // a plain field's text, empty when missing
    const QList<MultipartPart>& parts() const { return m_parts; }

private:
    QList<MultipartPart> m_parts;
};

// A client-supplied file name reduced to its last path component without control characters,
// so it can be shown and sent back but never steers where anything is stored.
QString sanitizedFileName(const QString& name);

}  // namespace xianyue::service
