/*
 * Creates and wires one running service. `open` fills in the default data folder, creates it,
 * opens the SQLite database inside it and prepares the file store under files/. It then builds the
 * stores, auth service, capability gate, router, collection and seed registries and dispatcher,
 * each given references to parts built before it. Any failure returns null, with a message in
 * `error` when one is given.
 */
#include "service/service_context.h"

#include "service/auth/auth_service.h"
#include "service/auth/password_hasher.h"
#include "service/auth/session_store.h"
#include "service/auth/user_store.h"
#include "service/collections/collection_registry.h"
#include "service/files/file_store.h"
#include "service/http/capability_gate.h"
#include "service/http/dispatcher.h"
#include "service/http/router.h"
#include "service/seed/seed_registry.h"
#include "service/storage/database.h"
#include "service/storage/record_store.h"

#include <QDir>
#include <QStandardPaths>

#include <chrono>

using namespace Qt::StringLiterals;

namespace xianyue::service {
namespace {

// Sessions created by the session store are given this lifetime.
constexpr std::chrono::hours kSessionLifetime{24};

}  // namespace

QString defaultDataDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/xianyue-service"_s;
}

ServiceContext::ServiceContext(ServiceOptions options) : m_options(std::move(options)) {}

ServiceContext::~ServiceContext() = default;

std::unique_ptr<ServiceContext> ServiceContext::open(const ServiceOptions& options,
                                                     QString* error) {
    // The constructor is private, so make_unique cannot reach it and the object is created with
    // new.
    std::unique_ptr<ServiceContext> ctx(new ServiceContext(options));
    if (ctx->m_options.dataDir.isEmpty()) {
        ctx->m_options.dataDir = defaultDataDir();
    }
    const QString dataDir = ctx->m_options.dataDir;
    if (!QDir().mkpath(dataDir)) {
        if (error) {
            *error = u"无法创建数据目录 "_s + dataDir;
        }
        return nullptr;
    }
    const QString databasePath = dataDir + u"/xianyue-service.sqlite3"_s;
    ctx->m_database = std::make_unique<Database>(databasePath);
    QString dbError;
    if (!ctx->m_database->open(&dbError)) {
        if (error) {
            *error = u"无法打开数据库："_s + dbError;
        }
        return nullptr;
    }
    ctx->m_files = std::make_unique<FileStore>(*ctx->m_database, dataDir + u"/files"_s);
    // On failure prepare writes its own message into error, so none is set here.
    if (!ctx->m_files->prepare(error)) {
        return nullptr;
    }
    ctx->m_records = std::make_unique<RecordStore>(*ctx->m_database);
    ctx->m_users = std::make_unique<UserStore>(*ctx->m_database);
    ctx->m_sessions = std::make_unique<SessionStore>(*ctx->m_database, kSessionLifetime);
    ctx->m_hasher = std::make_unique<PasswordHasher>();
    ctx->m_auth = std::make_unique<AuthService>(*ctx->m_records, *ctx->m_users, *ctx->m_sessions,
                                                *ctx->m_hasher);
    ctx->m_capabilities = std::make_unique<CapabilityGate>(*ctx->m_records);
    ctx->m_router = std::make_unique<Router>();
    ctx->m_collections =
        std::make_unique<CollectionRegistry>(*ctx->m_router, *ctx->m_database, *ctx->m_records);
    ctx->m_seeds = std::make_unique<SeedRegistry>();

    // The dispatcher's callbacks reach auth and capabilities through this pointer rather than the
    // unique_ptr. They stay valid only while the context lives, and the context owns the
    // dispatcher.
    ServiceContext* raw = ctx.get();
    ctx->m_dispatcher = std::make_unique<Dispatcher>(
        *ctx->m_router, [raw](const QString& token) { return raw->m_auth->authenticate(token); },
        [raw](const QString& capability) { raw->m_capabilities->require(capability); });
    return ctx;
}

Handler bindEndpoint(ServiceContext& context, Endpoint endpoint) {
    // The handler keeps a reference to the context, so it must not be called after the context is
    // destroyed.
    return [&context, endpoint](const ApiRequest& request) { return endpoint(context, request); };
}

void ServiceContext::seed() {
    // The scale is passed as configured; SeedRegistry::run raises values below 1 to 1.
    m_seeds->run(*m_database, *m_records, *m_users, *m_hasher, m_options.seedScale,
                 m_options.demoPassword);
}

}  // namespace xianyue::service
