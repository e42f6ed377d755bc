#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <exception>

namespace xianyue::service {

// Field errors as the client reads them: a map from field key to a list of texts.
class FieldErrors {
public:
    void add(const QString& field, const QString& message);
    bool isEmpty() const { return m_errors.isEmpty(); }
    bool contains(const QString& field) const { return m_errors.contains(field); }
    QJsonObject toJson() const;

    // Throws a 422 ApiError carrying these errors when there are any.
    void throwIfAny() const;

private:
    QJsonObject m_errors;
};

// A failure a handler answers with: the HTTP status, a Chinese message and optional field
// errors. Handlers throw it; the request dispatcher turns it into the error envelope.
class ApiError : public std::exception {
public:
    ApiError(int status, QString message, QJsonObject errors = {});

    static ApiError badRequest(const QString& message);
    static ApiError unauthorized();
    static ApiError forbidden(const QString& message = {});
    static ApiError notFound(const QString& message);
    static ApiError conflict(const QString& message);
    static ApiError validation(const FieldErrors& errors, const QString& message = {});
    static ApiError invalid(const QString& message);
    static ApiError payloadTooLarge(const QString& message = {});
    static ApiError tooManyRequests(const QString& message);

    int status() const { return m_status; }
    const QString& message() const { return m_message; }
    const QJsonObject& errors() const { return m_errors; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    int m_status;
    QString m_message;
    QJsonObject m_errors;
    QByteArray m_utf8;
};

}  // namespace xianyue::service
