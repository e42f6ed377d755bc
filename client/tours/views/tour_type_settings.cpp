/*
 * Shows the tour types in a table above one form that both adds and edits them, and writes changes
 * through ProductActions. The local list m_types is kept sorted and redrawn by showTypes, so a
 * table row index is also an index into m_types, which edit and remove rely on. edit fills the
 * form and records the id being edited, and resetForm clears that id; save passes it on, empty for
 * a new type. After a successful save or delete the list is patched locally and typesChanged
 * reports the whole new list. m_busy keeps a second save or delete from starting while one waits
 * on the server.
 */
#include "client/tours/views/tour_type_settings.h"

#include "client/core/api/api_error.h"
#include "client/tours/product_actions.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/confirm_box.h"
#include "client/ui/data_table.h"
#include "client/ui/inputs.h"
#include "client/ui/table_model.h"
#include "client/ui/toast.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {

TourProductTypeSettingsDialog::TourProductTypeSettingsDialog(QList<TourType> types,
                                                             ProductActions& actions,
                                                             QWidget* parent)
    : QWidget(parent),
      m_types(std::move(types)),
      m_actions(actions),
      m_table(new ui::DataTable(this)),
      m_model(new ui::TableRowsModel(this)),
      m_formTitle(new QLabel(this)),
      m_name(new ui::TextInput),
      m_code(new ui::TextInput),
      m_sort(new QSpinBox),
      m_error(new QLabel(this)) {
    setObjectName(u"tourTypeSettings"_s);
    // Sorted here and again after each save, so the table order matches m_types.
    sortTourTypes(m_types);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 0);
    outer->setSpacing(12);
    m_model->setColumns({{u"name"_s, u"类型名称"_s, Qt::AlignLeft, 200},
                         {u"code"_s, u"类型编码"_s, Qt::AlignLeft, 200},
                         {u"sort"_s, u"排序"_s, Qt::AlignRight, 80},
                         {u"actions"_s, ui::DataTable::actionColumnTitle(), Qt::AlignLeft, 132}});
    m_table->setModel(m_model);
    ui::applyColumnLayout(*m_table, m_model->columns());
    m_table->setRowActions({{u"edit"_s, u"编辑"_s}, {u"delete"_s, u"删除"_s, true}});
    m_table->setEmptyText(u"暂无线路类型"_s);
    m_table->setAccessibleName(u"线路类型列表"_s);
    outer->addWidget(m_table, 1);
    // Any key other than edit is treated as delete; the row index goes straight into m_types.
    connect(m_table, &ui::DataTable::rowActionTriggered, this, [this](const QString& key, int row) {
        if (key == u"edit")
            edit(row);
        else
            remove(row);
    });

    auto* formCard = new QFrame(this);
    formCard->setObjectName(u"card"_s);
    auto* form = new QGridLayout(formCard);
    form->setContentsMargins(16, 12, 16, 14);
    form->setHorizontalSpacing(14);
    m_formTitle->setObjectName(u"sectionTitle"_s);
    form->addWidget(m_formTitle, 0, 0, 1, 3);
    // Input limits: name 30 characters, code 100, sort 0 to 99999.
    m_name->setMaxLength(30);
    m_code->setMaxLength(100);
    m_code->setPlaceholderText(u"例如 domestic_tour"_s);
    m_sort->setRange(0, 99999);
    form->addWidget(labelledField(formCard, u"类型名称"_s, m_name, true).box, 1, 0);
    form->addWidget(labelledField(formCard, u"类型编码"_s, m_code, true).box, 1, 1);
    form->addWidget(labelledField(formCard, u"排序"_s, m_sort).box, 1, 2);
    m_error->setObjectName(u"fieldError"_s);
    m_error->hide();
    form->addWidget(m_error, 2, 0, 1, 3);
    outer->addWidget(formCard);

    auto* footer = new QFrame(this);
    footer->setObjectName(u"modalFooter"_s);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 10, 0, 12);
    footerLayout->addStretch(1);
    auto* reset = makeButton(footer, u"重置"_s);
    auto* close = makeButton(footer, u"关闭"_s);
    m_save = makeButton(footer, u"保存"_s, u"primary"_s);
    footerLayout->addWidget(reset);
    footerLayout->addWidget(close);
    footerLayout->addWidget(m_save);
    outer->addWidget(footer);
    connect(reset, &QPushButton::clicked, this, &TourProductTypeSettingsDialog::resetForm);
    connect(close, &QPushButton::clicked, this, &TourProductTypeSettingsDialog::closeRequested);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Return in the name or code field clicks Save, so the same busy and validation checks apply.
    connect(m_name, &QLineEdit::returnPressed, m_save, &QPushButton::click);
    connect(m_code, &QLineEdit::returnPressed, m_save, &QPushButton::click);
    // resetForm sets the title 新增线路类型 and clears the fields, so the dialog opens ready to add.
    resetForm();
    showTypes();
}

QString TourProductTypeSettingsDialog::formTitle() const {
    return m_formTitle->text();
}

void TourProductTypeSettingsDialog::showTypes() {
    QList<ui::TableRow> rows;
    // Each row is keyed by the type id, and its cells follow the column order name, code, sort;
    // the actions cell is left empty.
    for (const TourType& type : m_types)
        rows.append(
            {type.id, {{type.name, {}, {}, true}, {type.code}, {QString::number(type.sort)}, {}}});
    m_model->setRows(rows);
}

void TourProductTypeSettingsDialog::edit(int row) {
    // Out-of-range rows are ignored.
    if (row < 0 || row >= m_types.size())
        return;
    const TourType& type = m_types[row];
    // The next save passes this id instead of an empty one, so the form now edits this type.
    m_editingId = type.id;
    m_formTitle->setText(u"编辑线路类型"_s);
    setFormValues(type.name, type.code, type.sort);
    m_name->setFocus(Qt::OtherFocusReason);
}

void TourProductTypeSettingsDialog::resetForm() {
    // Clearing the id turns the form back into an add form; the error line is hidden too.
    m_editingId.clear();
    m_formTitle->setText(u"新增线路类型"_s);
    setFormValues({}, {}, 0);
    m_error->hide();
}

void TourProductTypeSettingsDialog::setFormValues(const QString& name, const QString& code,
                                                  int sort) {
    m_name->setText(name);
    m_code->setText(code);
    m_sort->setValue(sort);
}

QCoro::Task<void> TourProductTypeSettingsDialog::save() {
    // Ignores a second click or Return while a save or delete is in flight.
    if (m_busy)
        co_return;
    QString problem;
    // Name is checked before code, so only one message shows. Both are trimmed, so a name of only
    // spaces gives 请输入类型名称.
    if (m_name->text().trimmed().isEmpty())
        problem = u"请输入类型名称"_s;
    else if (m_code->text().trimmed().isEmpty())
        problem = u"请输入类型编码"_s;
    m_error->setText(problem);
    m_error->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        co_return;
    // The id is empty for a new type and the edited type's id otherwise. The type the actions
    // return is what goes into the list.
    TourType type{m_editingId, m_name->text().trimmed(), m_code->text().trimmed(), m_sort->value()};
    // The widget may be destroyed during the await; self tells whether members may still be
    // touched afterwards.
    QPointer<TourProductTypeSettingsDialog> self(this);
    m_busy = true;
    m_save->setEnabled(false);
    QString failure;
    TourType saved;
    try {
        auto awaited = co_await m_actions.saveTourType(type);
        saved = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().trimmed().isEmpty() ? u"保存线路类型失败"_s : error.message();
    }
    // If the dialog is gone, nothing is updated, re-enabled or reset.
    if (!self)
        co_return;
    m_busy = false;
    m_save->setEnabled(true);
    if (!failure.isEmpty()) {
        ui::toastWarning(this, failure);
        co_return;
    }
    // Matched by the returned id: an edit replaces its entry in place, and an unseen id is
    // appended before sortTourTypes restores the order.
    const auto it = std::find_if(m_types.begin(), m_types.end(),
                                 [&saved](const TourType& t) { return t.id == saved.id; });
    if (it != m_types.end())
        *it = saved;
    else
        m_types.append(saved);
    sortTourTypes(m_types);
    showTypes();
    resetForm();
    ui::toastSuccess(this, u"线路类型“%1”已保存"_s.arg(saved.name));
    // Listeners get the whole list, after the local copy is updated and redrawn.
    Q_EMIT typesChanged(m_types);
}

QCoro::Task<void> TourProductTypeSettingsDialog::remove(int row) {
    // Busy blocks a delete while a save or another delete is waiting; the confirm prompt itself
    // does not set busy.
    if (row < 0 || row >= m_types.size() || m_busy)
        co_return;
    // The type is copied because m_types may change while the confirm box and the request are
    // awaited.
    const TourType type = m_types[row];
    QPointer<TourProductTypeSettingsDialog> self(this);
    ui::ConfirmOptions options;
    options.title = u"删除线路类型"_s;
    options.message = u"确认删除线路类型“%1”吗？"_s.arg(type.name);
    options.confirmText = u"删除"_s;
    options.danger = true;
    const bool confirmed = co_await ui::ConfirmBox::ask(this, options);
    // Cancelling, or losing the dialog during the prompt, ends here with nothing sent.
    if (!self || !confirmed)
        co_return;
    m_busy = true;
    QString failure;
    try {
        co_await m_actions.removeTourType(type.id);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().trimmed().isEmpty() ? u"删除线路类型失败"_s : error.message();
    }
    if (!self)
        co_return;
    m_busy = false;
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        co_return;
    }
    // Removed by id rather than by row, since the list may have changed during the awaits.
    m_types.erase(std::remove_if(m_types.begin(), m_types.end(),
                                 [&type](const TourType& t) { return t.id == type.id; }),
                  m_types.end());
    // If the deleted type was in the form, the form goes back to adding, so a later save does not
    // carry the deleted id.
    if (m_editingId == type.id)
        resetForm();
    showTypes();
    ui::toastSuccess(this, u"线路类型已删除"_s);
    Q_EMIT typesChanged(m_types);
    // typeRemoved follows typesChanged and carries the removed type.
    Q_EMIT typeRemoved(type);
}

}  // namespace xianyue::tours::views
