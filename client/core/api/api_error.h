#pragma once

#include <QString>

#include <exception>

namespace xianyue::core {

// The one failure of the request layer. `message` is final user-facing text; `status` is the
// HTTP status, the envelope code when that is 400 or more, or 0 when the service could not be
// reached or the session changed underneath the request.
class ApiRequestError : public std::exception {
public:
    ApiRequestError(QString message, int status)
        : m_message(std::move(message)), m_status(status), m_what(m_message.toUtf8()) {}

    const QString& message() const { return m_message; }
    int status() const { return m_status; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    int m_status = 0;
    QByteArray m_what;
};

}  // namespace xianyue::core
