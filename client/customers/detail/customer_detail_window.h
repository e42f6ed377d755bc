#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::customers {

class CustomerDetailDialog;
class CustomerDetailBackend;
class DetailFormBase;
struct CustomerDetailInput;

// One-way notice of a secondary window to the detail window that opened it:
// { kind ("mutation" or "relative"), action, result }.
inline constexpr QStringView kSecondaryResultTopic = u"customer:secondary:result";

// `CustomerDetailWindowView` (kind `customer-detail`): the detail filling its window. It asks
// for the associations when it opens; its secondary windows' answers come back to it.
class CustomerDetailWindowView : public QWidget {
    Q_OBJECT

public:
    CustomerDetailWindowView(core::WindowContext& context, const QJsonValue& payload,
                             QWidget* parent = nullptr);
    // Null when the payload carried no customer.
    CustomerDetailDialog* dialog() const { return dialog_; }

private:
    CustomerDetailDialog* dialog_ = nullptr;
};

// `CustomerSecondaryWindowView` (kind `customer-secondary`): the tags, owner, merge or relative
// form of a detail window. It sends the change itself, forwards the answer to the detail window
// and closes; an error keeps it open.
class CustomerSecondaryWindowView : public QWidget {
    Q_OBJECT

public:
    CustomerSecondaryWindowView(core::WindowContext& context, const QJsonValue& payload,
                                QWidget* parent = nullptr);
    DetailFormBase* form() const { return form_; }
    QString formKind() const { return kind_; }

Q_SIGNALS:
    void done();

private:
    QCoro::Task<void> submitMutation(QString action, QJsonObject customer, QString ownerId,
                                     QString sourceId, QString successText);
    QCoro::Task<void> submitRelative(QString action, QJsonObject relative);
    void forward(const QString& kind, const QString& action, const QJsonObject& result);

    core::WindowContext& context_;
    QString kind_;
    QString detailLabel_;
    QJsonObject customer_;
    DetailFormBase* form_ = nullptr;
    CustomerDetailBackend* backend_ = nullptr;
};

// Opens the detail in its window, or over `anchor` when no window can be made (the detail then
// loads its associations itself).
void openCustomerDetailView(QWidget* anchor, core::WindowContext& context,
                            const CustomerDetailInput& input);

}  // namespace xianyue::customers
