#pragma once

#include "client/tours/scattered/scattered_plan_record.h"

#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::modules {
class ModuleActionSubmissions;
}

namespace xianyue::tours::scattered {

class ScatteredTourOrderDetail;

inline constexpr QStringView kScatteredPlanWindowKind = u"scattered-tour-plan";
inline constexpr QStringView kScatteredPlansPageKey = u"tour-scattered-plans";
inline constexpr QStringView kDecideAction = u"处理散客计划";

// "散客订单信息", "确认客户信息" or "驳回散客计划".
QString planModeTitle(const QString& mode);

// A plan with its decision form: in the plan window (kind `scattered-tour-plan`) it sends the
// decision to the main window; in the page (the fallback) it decides through the store itself.
class ScatteredTourPlanWindowView : public QWidget {
    Q_OBJECT

public:
    ScatteredTourPlanWindowView(core::WindowContext& context, const QJsonValue& payload,
                                QWidget* parent = nullptr);

    QString mode() const { return m_mode; }
    ScatteredTourOrderDetail* detail() const { return m_detail; }
    QLineEdit* daysEdit() const { return m_days; }
    QPlainTextEdit* remarkEdit() const { return m_remark; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* closeButton() const { return m_close; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<void> submit();

Q_SIGNALS:
    // The window (or in-page dialog) closes.
    void done();
    // The plan after a decision taken in the page.
    void decided(const ScatteredPlan& plan);

private:
    core::WindowContext& m_context;
    QString m_mode;
    ScatteredPlan m_plan;
    bool m_inPage = false;
    bool m_busy = false;
    ScatteredTourOrderDetail* m_detail = nullptr;
    QLineEdit* m_days = nullptr;
    QPlainTextEdit* m_remark = nullptr;
    QPushButton* m_submit = nullptr;
    QPushButton* m_close = nullptr;
};

// Loads the plan's detail (a failure warns and keeps the row) and shows it in the plan window,
// else in the page. `mode` is `view`, `confirm` or `reject`.
QCoro::Task<void> openScatteredPlan(QWidget* anchor, core::WindowContext& context,
                                    ScatteredPlan plan, QString mode);

// The main window's side of the plan windows. It lives as long as the main window and answers
// the windows' decisions while a plan page is attached to it (the module action relay belongs
// to the page on screen, so it listens only then).
class ScatteredPlanController : public QObject {
    Q_OBJECT

public:
    // The controller of this main window, made on first use.
    static ScatteredPlanController& of(core::WindowContext& context);

    void attachPage(QObject* page);

private:
    explicit ScatteredPlanController(core::WindowContext& context);

    core::WindowContext& m_context;
    QPointer<modules::ModuleActionSubmissions> m_submissions;
};

// The plan window's view; called once at start-up.
void registerScatteredPlanWindow();

}  // namespace xianyue::tours::scattered
