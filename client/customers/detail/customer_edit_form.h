#pragma once

#include "client/customers/customer_record.h"

#include <QList>
#include <QWidget>

class QLineEdit;

namespace xianyue::ui {
class DateInput;
class MultiSelectInput;
class SelectInput;
class TextArea;
}  // namespace xianyue::ui

namespace xianyue::customers {

// The detail's edit form ("编辑详情"). It shows and saves the same fields: the identity numbers
// are edited and sent, the level is a choice of the service's levels, and owner and store are
// shown read-only because they change through their own actions.
class CustomerEditForm : public QWidget {
    Q_OBJECT

public:
    CustomerEditForm(const CustomerRecord& customer, const QList<ReferenceOption>& tagOptions,
                     const QList<ReferenceOption>& categoryOptions, QWidget* parent = nullptr);

    // The record with the form's values; tag names from the options, else the previous name,
    // else the id.
    CustomerRecord value() const;

    QLineEdit* nameInput() const { return name_; }
    QLineEdit* phoneInput() const { return phone_; }
    QLineEdit* idCardInput() const { return idCard_; }
    ui::SelectInput* categoryInput() const { return category_; }
    ui::DateInput* birthdayInput() const { return birthday_; }

private:
    CustomerRecord original_;
    QList<ReferenceOption> tagOptions_;
    QList<ReferenceOption> categoryOptions_;
    QLineEdit* name_;
    QLineEdit* phone_;
    ui::SelectInput* gender_;
    ui::DateInput* birthday_;
    QLineEdit* idCard_;
    QLineEdit* passport_;
    ui::SelectInput* type_;
    ui::SelectInput* category_;
    ui::MultiSelectInput* tags_;
    ui::SelectInput* source_;
    QLineEdit* owner_;
    QLineEdit* store_;
    QLineEdit* email_;
    QLineEdit* address_;
    ui::TextArea* remark_;
};

// Gender as the form knows it: male, female or other.
QString editableGender(const QString& gender);

}  // namespace xianyue::customers
