#pragma once

#include "client/core/window/store_registry.h"
#include "client/office/work_report.h"

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::office {

struct WorkReportPage {
    QList<WorkReport> reports;
    qint64 total = 0;
};

// The window's work reports (store id "work-report"): every call of the report endpoints.
class WorkReportStore : public core::ClientStore {
    Q_OBJECT

public:
    explicit WorkReportStore(core::WindowContext& context);

    void reset() override {}

    QCoro::Task<WorkReportPage> list(WorkReportQuery query);
    QCoro::Task<WorkReport> get(QString id);
    QCoro::Task<void> submit(QJsonObject body);
    QCoro::Task<void> remove(QString id);

private:
    core::WindowContext& m_context;
};

}  // namespace xianyue::office
