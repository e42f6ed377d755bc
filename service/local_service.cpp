/*
 * Owns the service context and the HTTP server for one in-process run. start() opens the context,
 * registers the modules, seeds data and only then listens. It keeps both objects only after every
 * step has succeeded.
 */
#include "service/local_service.h"

#include "service/http/api_server.h"
#include "service/modules.h"
#include "service/service_context.h"
#include "service/storage/database.h"

using namespace Qt::StringLiterals;

namespace xianyue::service {

LocalService::LocalService(ServiceOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {}

LocalService::~LocalService() {
    // The server refers to the context's dispatcher: stop it first.
    m_server.reset();
    m_context.reset();
}

bool LocalService::start(quint16 port, QString* error) {
    if (m_server) {
        if (error) {
            *error = u"服务已在运行"_s;
        }
        return false;
    }
    // On any failure below, the local server and context are destroyed when start returns, server
    // first. The service stays stopped, so start can be tried again.
    std::unique_ptr<ServiceContext> context = ServiceContext::open(m_options, error);
    if (!context) {
        return false;
    }
    registerServiceModules(*context);
    try {
        context->seed();
    } catch (const std::exception& e) {
        if (error) {
            *error = u"初始化演示数据失败："_s + QString::fromUtf8(e.what());
        }
        return false;
    }
    auto server = std::make_unique<ApiServer>(context->dispatcher());
    if (!server->listen(port, error)) {
        return false;
    }
    m_context = std::move(context);
    m_server = std::move(server);
    return true;
}

quint16 LocalService::port() const {
    // Gives 0 while not started, so apiBase then names port 0.
    return m_server ? m_server->port() : 0;
}

QString LocalService::apiBase() const {
    return u"http://127.0.0.1:"_s + QString::number(port()) + u"/api"_s;
}

}  // namespace xianyue::service
