#pragma once

#include <QJsonValue>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::orders::detail {

class SettlementRevisionForm;

// The revision window ("settlement-revision"): the reason and remark, sent to the window that
// shows the order's detail, which runs the revision and answers; it closes itself on success.
class SettlementRevisionWindowView : public QWidget {
    Q_OBJECT

public:
    SettlementRevisionWindowView(core::WindowContext& context, const QJsonValue& payload,
                                 QWidget* parent = nullptr);

    SettlementRevisionForm* form() const { return m_form; }

    static QWidget* create(core::WindowContext& context, const QJsonValue& payload);

Q_SIGNALS:
    // The message shown after an answer (or a failure to ask).
    void answered(bool success, const QString& message);

private:
    QCoro::Task<void> submit(QString reason, QString remark);

    core::WindowContext& m_context;
    QString m_orderId;
    QString m_originLabel;
    SettlementRevisionForm* m_form = nullptr;
};

}  // namespace xianyue::orders::detail
