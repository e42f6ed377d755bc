#pragma once

#include "client/tours/ground_agents/ground_agent_record.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::ui {
class ListPageFrame;
}

namespace xianyue::tours::ground_agents {

class GroundAgentStore;

// The supplier register page ("供应商管理", route `/ground-agents`): every supplier of the
// service filtered and paged here, the form for adding and editing (in its window), the record
// detail, deletion and the CSV of the page on screen.
class GroundAgentManagementView : public QWidget {
    Q_OBJECT

public:
    explicit GroundAgentManagementView(core::WindowContext& context, QWidget* parent = nullptr);

    ui::ListPageFrame* frame() const { return m_frame; }
    QPushButton* headerButton(const QString& label) const { return m_buttons.value(label); }
    // The suppliers passing the filters, and those of the page on screen.
    QList<GroundAgent> filtered() const;
    const QList<GroundAgent>& pageRows() const { return m_rows; }

    void runRowAction(const QString& key, const GroundAgent& agent);
    QCoro::Task<void> reload();
    QCoro::Task<void> deleteAgent(GroundAgent agent);
    QCoro::Task<void> exportPage();

Q_SIGNALS:
    void rowsShown();

private:
    void buildFilters();
    void showPage(quint64 ticket);
    bool userMay(const QString& code) const;

    core::WindowContext& m_context;
    GroundAgentStore& m_store;
    ui::ListPageFrame* m_frame = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QList<GroundAgent> m_rows;
    bool m_loaded = false;
};

}  // namespace xianyue::tours::ground_agents
