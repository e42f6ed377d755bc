#pragma once

#include "client/customers/customer_record.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::ui {
class DateInput;
class MultiSelectInput;
class SelectInput;
class TextArea;
}  // namespace xianyue::ui

// The detail's small forms. Each is one widget that the page shows in an in-window dialog and a
// detail window shows in its secondary window; it reports its input and closes nothing itself.
namespace xianyue::customers {

class CustomerRemoteSelect;

// Buttons shared by the forms: 取消 and the confirming one.
class DetailFormBase : public QWidget {
    Q_OBJECT

public:
    explicit DetailFormBase(QWidget* parent = nullptr);
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Shows a problem under the fields (empty hides it).
    void showProblem(const QString& text);
    QString problem() const;
    void setBusy(bool busy);

Q_SIGNALS:
    void cancelled();

protected:
    void finish(const QString& confirmText);
    virtual void confirm() = 0;

    QVBoxLayout* fields_;

private:
    QLabel* problem_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

// "设置客户标签".
class CustomerTagsForm : public DetailFormBase {
    Q_OBJECT

public:
    CustomerTagsForm(const QList<ReferenceOption>& options, const QStringList& chosen,
                     QWidget* parent = nullptr);
    ui::MultiSelectInput* input() const { return input_; }

Q_SIGNALS:
    void submitted(const QStringList& tagIds);

protected:
    void confirm() override;

private:
    ui::MultiSelectInput* input_;
};

// "分配负责人".
class CustomerOwnerForm : public DetailFormBase {
    Q_OBJECT

public:
    CustomerOwnerForm(const QList<OwnerCandidate>& owners, const QString& currentOwnerId,
                      QWidget* parent = nullptr);
    ui::SelectInput* input() const { return input_; }

Q_SIGNALS:
    void submitted(const QString& ownerId);

protected:
    void confirm() override;

private:
    ui::SelectInput* input_;
};

// "合并重复客户": the picker leaves the shown customer out.
class CustomerMergeForm : public DetailFormBase {
    Q_OBJECT

public:
    CustomerMergeForm(core::WindowContext& context, const QString& customerId,
                      QWidget* parent = nullptr);
    CustomerRemoteSelect* picker() const { return picker_; }

Q_SIGNALS:
    void submitted(const QString& sourceCustomerId);

protected:
    void confirm() override;

private:
    CustomerRemoteSelect* picker_;
};

// `CustomerRelationDialog`: adds or edits a relative.
class CustomerRelationDialog : public DetailFormBase {
    Q_OBJECT

public:
    // An empty relative adds one.
    CustomerRelationDialog(const CustomerRecord& customer, const QJsonObject& relative,
                           QWidget* parent = nullptr);
    QString title() const;
    QJsonObject value() const;
    void setValue(const QJsonObject& relative);

Q_SIGNALS:
    void submitted(const QJsonObject& relative);

protected:
    void confirm() override;

private:
    QJsonObject original_;
    QLineEdit* name_;
    ui::SelectInput* relation_;
    ui::SelectInput* gender_;
    ui::DateInput* birthday_;
    QLineEdit* idCard_;
    QLineEdit* passport_;
    QLineEdit* phone_;
    ui::TextArea* remark_;
};

}  // namespace xianyue::customers
