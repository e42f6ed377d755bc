#pragma once

#include "client/tours/departure_record.h"
#include "client/tours/departure_store.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QDoubleSpinBox;
class QStackedWidget;

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::ui {
class DataTable;
class DateInput;
class SelectInput;
class TableRowsModel;
class TextArea;
class ValueTabs;
}  // namespace xianyue::ui

namespace xianyue::tours {
class DepartureActions;
}

namespace xianyue::tours::views {

struct FieldBox;

enum class DepartureDialogMode { Create, Edit, Detail };

// What the record dialog starts from.
struct DepartureDialogInput {
    DepartureDialogMode mode = DepartureDialogMode::Detail;
    DepartureRecord departure;
    QString initialTab = QStringLiteral("basic");  // basic, tourists, arrangements
    QList<DepartureProductOption> productOptions;
    QList<EmployeeOption> employeeOptions;
    bool canExport = false;
    // In a departure window the tourist form opens as a window of its own.
    bool touristFormInWindow = false;
};

// The departure record ("创建团期" / "编辑团期" / "团期详情"): the basic form or facts, and except
// when creating the tabs "已报名游客信息" (roster with add, edit, delete and the workbook export)
// and "团期安排" (ground arrangements). Changes go through the actions; the dialog shows the
// departure each change answers with.
class TourDepartureRecordDialog : public QWidget {
    Q_OBJECT

public:
    TourDepartureRecordDialog(core::WindowContext& context, DepartureDialogInput input,
                              DepartureActions& actions, QWidget* parent = nullptr);

    QString title() const;
    const DepartureRecord& departure() const { return m_departure; }
    void showDeparture(const DepartureRecord& departure);
    QString currentTab() const;
    void setCurrentTab(const QString& tab);

    // The form's departure and its first failing rule ("" when it passes).
    DepartureRecord formDeparture() const;
    QString validate() const;
    QCoro::Task<void> save();

    // Roster actions, as the buttons run them.
    void addTourist();
    void editTourist(int row);
    QCoro::Task<void> removeTourist(int row);
    QCoro::Task<void> exportRoster();
    QCoro::Task<void> saveTourist(RosterTourist tourist, bool isNew);

    // Parts the tests drive.
    void chooseProduct(const QString& productId);
    void setDepartureDate(const QString& day);
    void setReturnDate(const QString& day);
    void setLeader(const QString& employeeId);
    void setCapacity(int seats);
    void setTourCode(const QString& code);
    ui::DataTable* rosterTable() const { return m_rosterTable; }
    QPushButton* saveButton() const { return m_save; }

Q_SIGNALS:
    void saved(const DepartureRecord& departure, const QString& message);
    void departureChanged(const DepartureRecord& departure);
    void tabChanged(const QString& tab);
    void closeRequested();

private:
    QWidget* buildForm();
    QWidget* buildFacts();
    QWidget* buildRoster();
    QWidget* buildArrangements();
    void fillForm();
    void fillFacts();
    void fillRoster();
    void fillArrangements();
    void onProductChosen(const QString& productId);
    void onDepartureDateChanged(const QString& day);
    int productDays(const QString& productId) const;
    bool editable() const { return m_input.mode != DepartureDialogMode::Detail; }

    core::WindowContext& m_context;
    DepartureDialogInput m_input;
    DepartureActions& m_actions;
    DepartureRecord m_departure;
    bool m_busy = false;

    ui::ValueTabs* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_factsPage = nullptr;
    QList<QPair<QString, QLabel*>> m_facts;
    // form
    ui::SelectInput* m_product = nullptr;
    QLineEdit* m_tourCode = nullptr;
    ui::DateInput* m_departureDate = nullptr;
    ui::DateInput* m_returnDate = nullptr;
    QLineEdit* m_city = nullptr;
    QDoubleSpinBox* m_price = nullptr;
    QSpinBox* m_capacity = nullptr;
    QLineEdit* m_confirmed = nullptr;
    ui::SelectInput* m_leader = nullptr;
    QLineEdit* m_operator = nullptr;
    ui::SelectInput* m_status = nullptr;
    ui::TextArea* m_remark = nullptr;
    QLabel* m_formError = nullptr;
    // roster
    QLabel* m_rosterCount = nullptr;
    ui::DataTable* m_rosterTable = nullptr;
    ui::TableRowsModel* m_rosterModel = nullptr;
    // arrangements
    ui::DataTable* m_arrangementTable = nullptr;
    ui::TableRowsModel* m_arrangementModel = nullptr;
    QPushButton* m_save = nullptr;
};

// The tourist form ("添加游客" / "编辑游客"): name and phone required. In a window the types are
// 成人, 儿童, 婴儿 and the customer and staff are free text; in a page the types add 老人 and 学生.
class TouristForm : public QWidget {
    Q_OBJECT

public:
    TouristForm(RosterTourist tourist, bool isNew, bool inWindow, QStringList employeeNames,
                QWidget* parent = nullptr);

    RosterTourist value() const;
    // "请输入游客姓名" / "请输入手机号", or "".
    QString validate() const;
    void setName(const QString& name);
    void setPhone(const QString& phone);
    QPushButton* saveButton() const { return m_save; }
    void setBusy(bool busy);

Q_SIGNALS:
    void submitted(const RosterTourist& tourist);
    void closeRequested();

private:
    RosterTourist m_tourist;
    QLineEdit* m_name;
    ui::SelectInput* m_gender;
    QLineEdit* m_idCard;
    QSpinBox* m_age;
    QLineEdit* m_phone;
    ui::SelectInput* m_type;
    QLineEdit* m_orderNo;
    QLineEdit* m_customer;
    QWidget* m_handler;
    ui::TextArea* m_remark;
    QLabel* m_error;
    QPushButton* m_save;
};

}  // namespace xianyue::tours::views
