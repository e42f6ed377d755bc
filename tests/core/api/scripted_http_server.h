#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for request-layer tests. It answers each request with the
// next scripted response (or a default), records what it received, and can hold responses back
// until the test releases them, so tests can change the session while a request is in flight.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrlQuery>

#include <utility>

class QTcpSocket;

namespace xianyue::testing {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent, e.g. "/api/users?page=1"
    HeaderList headers;
    QByteArray body;

    QByteArray header(QByteArrayView name) const;  // first match, any case; empty if absent
    bool hasHeader(QByteArrayView name) const;
    QString path() const;
    QUrlQuery query() const;
};

struct ScriptedResponse {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    bool held = false;  // wait for releaseHeld() before answering

    static ScriptedResponse json(int status, const QByteArray& body);
    static ScriptedResponse raw(int status, const QByteArray& contentType, const QByteArray& body);
    ScriptedResponse hold() const;
};

class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    explicit ScriptedHttpServer(QObject* parent = nullptr);

    bool start();  // listens on 127.0.0.1, a free port
    QString apiBase() const;

    void enqueue(const ScriptedResponse& response);
    void setDefaultResponse(const ScriptedResponse& response) { m_default = response; }
    void releaseHeld();

    const QList<RecordedRequest>& requests() const { return m_requests; }
    int heldCount() const { return int(m_held.size()); }
    // Runs the event loop until `count` requests have arrived (false on time-out).
    bool waitForRequests(int count, int timeoutMs = 5000);

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
    };
    struct Pending {
        QPointer<QTcpSocket> socket;
        ScriptedResponse response;
    };

    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const ScriptedResponse& response);

    QTcpServer m_server;
    QList<Connection> m_connections;
    QList<ScriptedResponse> m_script;
    ScriptedResponse m_default = ScriptedResponse::json(200, R"({"code":0,"data":null})");
    QList<RecordedRequest> m_requests;
    QList<Pending> m_held;
};

}  // namespace xianyue::testing
