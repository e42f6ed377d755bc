#pragma once

#include "client/core/api/api_address.h"
#include "client/marketing/views/invitation_forms.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLineEdit;
class QPushButton;

namespace xianyue::core {
class WindowContext;
}
namespace xianyue::ui {
class DateInput;
class ListPageFrame;
class SelectInput;
}  // namespace xianyue::ui

namespace xianyue::marketing::activity {

// What the picker's filters hold, by the query key they go out as.
struct PickerFilters {
    QHash<QString, QString> values;  // customer_name, phone, id_card, visited_destination, ...
};

// The GET customers query of a picker page; empty values are left out, the name goes as both
// `customer_name` and `keyword`, and the invited ids only while they keep the query short.
core::QueryItems pickerQuery(const PickerFilters& filters, int page, int perPage,
                             const QStringList& invitedIds);
// "去过和未去过目的地只能填写一个" when both are filled.
std::optional<QString> checkPickerFilters(const PickerFilters& filters);

// "添加邀约": customers found by the filters, invited ones marked and not selectable, and the
// planned day and half-day for all chosen.
class InvitationCustomerPicker : public QWidget {
    Q_OBJECT

public:
    InvitationCustomerPicker(core::WindowContext& context, const ActivityWindowFacts& facts,
                             const QString& submitText, QWidget* parent = nullptr);

    ui::ListPageFrame* frame() const { return m_frame; }
    QLineEdit* filterInput(const QString& key) const { return m_texts.value(key); }
    ui::DateInput* dateInput() const { return m_date; }
    QPushButton* searchButton() const { return m_search; }
    QPushButton* submitButton() const { return m_submit; }
    QStringList selectedIds() const;
    const QSet<QString>& invitedIds() const { return m_invited; }
    PickerFilters filters() const;
    void search();

    static QString loadFailedText() { return QStringLiteral("加载可邀约客户失败"); }

Q_SIGNALS:
    void submitted(const QStringList& customerIds, const QString& day, const QString& period);
    void cancelled();
    void rowsShown();

private:
    void buildFilters();
    QCoro::Task<void> start();
    QCoro::Task<void> load(int page, int pageSize, quint64 ticket);
    void reset();
    void submit();

    core::WindowContext& m_context;
    ActivityWindowFacts m_facts;
    ui::ListPageFrame* m_frame = nullptr;
    QHash<QString, QLineEdit*> m_texts;
    QHash<QString, ui::SelectInput*> m_selects;
    QWidget* m_storeBox = nullptr;
    ui::DateInput* m_date = nullptr;
    ui::SelectInput* m_period = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_submit = nullptr;
    QSet<QString> m_invited;
    PickerFilters m_applied;
    quint64 m_loads = 0;
    bool m_ready = false;
};

}  // namespace xianyue::marketing::activity
