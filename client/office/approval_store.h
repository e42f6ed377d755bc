#pragma once

#include "client/core/window/store_registry.h"
#include "client/office/approval_record.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::office {

struct ApprovalPage {
    QList<ApprovalRecord> records;
    qint64 total = 0;
};

// The window's approvals (store id "approval"): the approval types it last read and every call
// of the approval endpoints, including the attachment uploads, so that views never talk HTTP.
class ApprovalStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit ApprovalStore(core::WindowContext& context);

    void reset() override;

    const QList<ApprovalType>& types() const { return m_types; }
    // The type of an id among those last read; nullptr when unknown.
    const ApprovalType* typeById(const QString& id) const;

    QCoro::Task<QList<ApprovalType>> loadTypes();
    // Creates a type without id, else updates it with its four fields.
    QCoro::Task<void> saveType(ApprovalType type);
    QCoro::Task<void> setTypeEnabled(QString id, bool enabled);
    QCoro::Task<void> removeType(QString id);

    QCoro::Task<ApprovalPage> list(ApprovalListQuery query);
    QCoro::Task<ApprovalStatistics> statistics();
    QCoro::Task<ApprovalRecord> detail(QString id);
    // The list under the query's filters without paging.
    QCoro::Task<QList<ApprovalRecord>> exportList(ApprovalListQuery query);
    // POST approval-requests; the created request when the service answers one.
    QCoro::Task<std::optional<ApprovalRecord>> create(QJsonObject body);
    QCoro::Task<void> approve(QString id, QString remark);
    QCoro::Task<void> reject(QString id, QString remark);
    QCoro::Task<void> withdraw(QString id);

    // POST files/upload; the address the service stored the file under (as it answered it).
    QCoro::Task<QString> uploadAttachment(QString fileName, QByteArray content,
                                          QString contentType);
    // An attachment's address made absolute by the media rule; empty when it may not be opened.
    QString resolveAttachment(const QString& address) const;

Q_SIGNALS:
    void typesChanged();

private:
    void completeTypeCodes(QList<ApprovalRecord>& records) const;

    core::WindowContext& m_context;
    QList<ApprovalType> m_types;
};

}  // namespace xianyue::office
