#pragma once

#include "client/tours/ground_agents/ground_agent_form.h"

#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {
struct DetailPayload;
}

namespace xianyue::tours::ground_agents {

inline constexpr QStringView kGroundAgentFormKind = u"ground-agent-form";
inline constexpr QStringView kGroundAgentSubmitTopic = u"ground-agent:form:submit";
inline constexpr QStringView kGroundAgentResultTopic = u"ground-agent:form:result";

// What the user's rights allow with accounts.
AccountRights accountRightsOf(core::WindowContext& context);

// The permission check, the form checks and the store's save, as both the page and the main
// window's answer to the form window run them. Gives the success message; throws
// ApiRequestError with the message to show.
QCoro::Task<QString> saveGroundAgent(core::WindowContext& context, GroundAgent agent, bool inPage);

// The supplier form window (kind `ground-agent-form`). It never saves itself: a submission goes to
// the main window and the window closes when the answer says it succeeded.
class GroundAgentFormWindowView : public QWidget {
    Q_OBJECT

public:
    GroundAgentFormWindowView(core::WindowContext& context, const QJsonValue& payload,
                              QWidget* parent = nullptr);

    GroundAgentForm* form() const { return m_form; }

Q_SIGNALS:
    void done();

private:
    QCoro::Task<void> submit(GroundAgent agent);

    core::WindowContext& m_context;
    GroundAgentForm* m_form = nullptr;
};

// The form for a new supplier (empty id) or an existing one, read again with its accounts first
// ("加载供应商详情失败"): in its window, else in the page.
QCoro::Task<void> openGroundAgentForm(QWidget* anchor, core::WindowContext& context,
                                      QString agentId);
// The read-only record detail of a supplier, in the module-detail window, else in the page.
QCoro::Task<void> openGroundAgentDetail(QWidget* anchor, core::WindowContext& context,
                                        QString agentId);
modules::DetailPayload groundAgentDetail(const GroundAgent& agent, bool showAccounts);

// The form window's view and the main window's answer to its submissions; called once.
void registerGroundAgentWindows();

}  // namespace xianyue::tours::ground_agents
