/*
 * A local HTTP/1.1 server for tests that answers each request with the next scripted response.
 * enqueue appends to a queue. Each complete request read from a socket is recorded and then takes
 * the head of that queue, or m_default when the queue is empty. A held response is parked with its
 * socket until releaseHeld sends it, so a test can observe a request still in flight. Every answer
 * closes its connection, and waitForRequests spins the event loop until enough requests have been
 * recorded or time runs out.
 */
#include "scripted_http_server.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

namespace xianyue::testing {

namespace {

// Only the status codes listed get a real reason phrase. Any other status is sent with the word
// "Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

}  // namespace

// Header names match without regard to case and the first match wins. A missing header returns an
// empty array, so hasHeader is needed to tell a missing header from an empty one.
QByteArray RecordedRequest::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const {
    return std::any_of(headers.cbegin(), headers.cend(), [&](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// target is the raw request-target from the request line, so QUrl parses it to give the decoded
// path.
QString RecordedRequest::path() const {
    return QUrl::fromEncoded(target).path();
}

QUrlQuery RecordedRequest::query() const {
    // The query is taken in fully encoded form, and QUrlQuery does the decoding.
    return QUrlQuery(QUrl::fromEncoded(target).query(QUrl::FullyEncoded));
}

ScriptedResponse ScriptedResponse::json(int status, const QByteArray& body) {
    return raw(status, "application/json; charset=utf-8", body);
}

ScriptedResponse ScriptedResponse::raw(int status, const QByteArray& contentType,
                                       const QByteArray& body) {
    ScriptedResponse response;
    response.status = status;
    // An empty content type adds no Content-Type header at all.
    if (!contentType.isEmpty()) {
        response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", contentType));
    }
    response.body = body;
    return response;
}

// Returns a held copy and leaves this response as it was, so one value can be enqueued both held
// and unheld.
ScriptedResponse ScriptedResponse::hold() const {
    ScriptedResponse copy = *this;
    copy.held = true;
    return copy;
}

ScriptedHttpServer::ScriptedHttpServer(QObject* parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
}

bool ScriptedHttpServer::start() {
    // Port 0 lets the system pick a free port. apiBase reads the port actually bound, so it is
    // meaningful only after start succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString ScriptedHttpServer::apiBase() const {
    return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort());
}

void ScriptedHttpServer::enqueue(const ScriptedResponse& response) {
    m_script.append(response);
}

void ScriptedHttpServer::releaseHeld() {
    // m_held is emptied before any answer is sent, so the loop walks a snapshot. A null socket in
    // that snapshot is skipped.
    const QList<Pending> pending = std::exchange(m_held, {});
    for (const Pending& item : pending) {
        if (item.socket) {
            answer(item.socket, item.response);
        }
    }
}

bool ScriptedHttpServer::waitForRequests(int count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // qWait runs the event loop, so sockets are accepted and read during the wait. The count is
    // polled every 5 ms, and false is returned if the deadline passes first.
    while (m_requests.size() < count && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    return m_requests.size() >= count;
}

void ScriptedHttpServer::accept() {
    // All pending connections are drained on each signal. Parenting ties each socket's lifetime to
    // the server, and deleteLater frees it once the peer disconnects.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_connections.append(Connection{socket, {}});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedHttpServer::readFrom(QTcpSocket* socket) {
    auto connection = std::find_if(m_connections.begin(), m_connections.end(),
                                   [socket](const Connection& c) { return c.socket == socket; });
    if (connection == m_connections.end()) {
        return;
    }
    connection->buffer += socket->readAll();

    // Nothing is parsed until the blank line that ends the header block has arrived. A later
    // readyRead resumes with the buffer that has built up.
    const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        return;
    }
    RecordedRequest request;
    // Lines are split on \n, and trimmed() then removes the trailing \r of each CRLF.
    const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one that starts with a colon, has no header name and is
        // skipped.
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append(std::pair(name, value));
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            contentLength = value.toLongLong();
        }
    }
    // For example, if the header block ends at offset 100, the body starts at 104, and a
    // Content-Length of 5 needs at least 109 buffered bytes.
    const qsizetype bodyStart = headerEnd + 4;
    if (connection->buffer.size() < bodyStart + contentLength) {
        return;  // the body is still on its way
    }
    request.body = connection->buffer.mid(bodyStart, contentLength);
    // The consumed request is removed, so any remaining bytes begin the next parse.
    connection->buffer.remove(0, bodyStart + contentLength);
    m_requests.append(request);

    // The request is already recorded, and the response is chosen only once the whole body is in.
    const ScriptedResponse response = m_script.isEmpty() ? m_default : m_script.takeFirst();
    if (response.held) {
        m_held.append(Pending{socket, response});
    } else {
        answer(socket, response);
    }
}

void ScriptedHttpServer::answer(QTcpSocket* socket, const ScriptedResponse& response) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
        out += name + ": " + value + "\r\n";
    }
    // A 204 response gets neither a Content-Length header nor a body.
    if (response.status != 204) {
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    // Each response closes the connection. disconnectFromHost lets the queued bytes be written
    // before the socket closes.
    out += "Connection: close\r\n\r\n";
    if (response.status != 204) {
        out += response.body;
    }
    socket->write(out);
    socket->disconnectFromHost();
}

}  // namespace xianyue::testing
