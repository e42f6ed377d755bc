#pragma once

#include <QHttpServer>
#include <QObject>
#include <QString>

namespace xianyue::service {

class Dispatcher;

// The HTTP side: listens on 127.0.0.1 only and hands every request to the dispatcher.
class ApiServer : public QObject {
    Q_OBJECT

public:
    explicit ApiServer(const Dispatcher& dispatcher, QObject* parent = nullptr);

    // 0 picks a free port.
    bool listen(quint16 port, QString* error);
    quint16 port() const { return m_port; }

private:
    const Dispatcher& m_dispatcher;
    QHttpServer m_server;
    quint16 m_port = 0;
};

}  // namespace xianyue::service
