#pragma once

#include "service/service_options.h"

#include <QObject>
#include <QString>

#include <memory>

namespace xianyue::service {

class ApiServer;
class ServiceContext;

// The local service in-process: the run command's executable, the demo, and the client's
// tests and benchmarks all start it through this class.
class LocalService : public QObject {
    Q_OBJECT

public:
    explicit LocalService(ServiceOptions options, QObject* parent = nullptr);
    ~LocalService() override;

    // Opens the data folder, seeds it on first start and listens on 127.0.0.1 only;
    // 0 = any free port.
    bool start(quint16 port = 0, QString* error = nullptr);
    quint16 port() const;
    QString apiBase() const;  // "http://127.0.0.1:{port}/api"

private:
    ServiceOptions m_options;
    std::unique_ptr<ServiceContext> m_context;
    std::unique_ptr<ApiServer> m_server;
};

}  // namespace xianyue::service
