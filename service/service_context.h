#pragma once

#include "service/http/router.h"
#include "service/service_options.h"

#include <QString>

#include <memory>

namespace xianyue::service {

class AuthService;
class CapabilityGate;
class CollectionRegistry;
class Database;
class Dispatcher;
class FileStore;
class PasswordHasher;
class RecordStore;
class Router;
class SeedRegistry;
class SessionStore;
class UserStore;

// Everything one running service owns, wired together. Endpoint units receive it to register
// their routes, collections and seeders.
class ServiceContext {
public:
    // Opens (and creates) the data folder and database; nothing on failure, with `error` set.
    static std::unique_ptr<ServiceContext> open(const ServiceOptions& options, QString* error);
    ~ServiceContext();

    const ServiceOptions& options() const { return m_options; }
    const Database& database() const { return *m_database; }
    const RecordStore& records() const { return *m_records; }
    const UserStore& users() const { return *m_users; }
    const PasswordHasher& hasher() const { return *m_hasher; }
    AuthService& auth() { return *m_auth; }
    const FileStore& files() const { return *m_files; }
    const CapabilityGate& capabilities() const { return *m_capabilities; }
    Router& router() { return *m_router; }
    CollectionRegistry& collections() { return *m_collections; }
    SeedRegistry& seeds() { return *m_seeds; }
    const Dispatcher& dispatcher() const { return *m_dispatcher; }

    // Runs the seeders that have not run on this data folder yet.
    void seed();

private:
    explicit ServiceContext(ServiceOptions options);

    ServiceOptions m_options;
    std::unique_ptr<Database> m_database;
    std::unique_ptr<RecordStore> m_records;
    std::unique_ptr<UserStore> m_users;
    std::unique_ptr<SessionStore> m_sessions;
    std::unique_ptr<PasswordHasher> m_hasher;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<FileStore> m_files;
    std::unique_ptr<CapabilityGate> m_capabilities;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<CollectionRegistry> m_collections;
    std::unique_ptr<SeedRegistry> m_seeds;
    std::unique_ptr<Dispatcher> m_dispatcher;
};

// The default data folder of the service.
QString defaultDataDir();

// A hand-written endpoint: a free function of the context and the request.
using Endpoint = ApiResponse (*)(ServiceContext&, const ApiRequest&);
Handler bindEndpoint(ServiceContext& context, Endpoint endpoint);

}  // namespace xianyue::service
