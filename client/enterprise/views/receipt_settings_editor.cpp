/*
 * Builds and runs the form for receipt print settings: layout and device inputs, one table row of
 * widgets per receipt field, and one row per divider. The editor keeps a working ReceiptSettings
 * copy in m_settings; layout and device inputs write into it through readForm, and each table
 * row's widgets write into their own field or divider through lambdas that capture the row index.
 * setSettings and the table rebuilds set m_filling so that the signals fired while widgets are
 * filled leave m_settings untouched. Each edit emits changed(). Adding or removing a divider
 * rebuilds the divider table and then re-applies the editable state to the new widgets.
 */
#include "client/enterprise/views/receipt_settings_editor.h"

#include "client/core/common/dates.h"
#include "client/ui/switch_input.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::enterprise {

namespace {

// The enumerator values double as table column indices, and the last one of each enum is the
// column count. Both are unscoped enums in one namespace, so their names must differ, hence
// DividerVisible beside Visible.
enum FieldColumn { Visible, Sort, Label, Parameter, Prefix, Suffix, Align, Bold, FieldColumns };
enum DividerColumn { DividerVisible, Position, Style, Delete, DividerColumns };

// The heading label is the frame's first widget. The frame's layout goes back through body, so the
// caller can add its own rows beneath the heading.
QFrame* section(const QString& title, QWidget* parent, QVBoxLayout** body) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"receiptEditorSection"_s);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 8, 0, 8);
    auto* heading = new QLabel(title, frame);
    heading->setStyleSheet(u"font-weight: 600; font-size: 14px;"_s);
    layout->addWidget(heading);
    *body = layout;
    return frame;
}

// Each option's first member is the text shown and its second is stored as item data, which select
// and the change handlers later read back.
QComboBox* choice(const QList<std::pair<QString, QVariant>>& options, const QString& name,
                  QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const auto& [label, value] : options) {
        box->addItem(label, value);
    }
    box->setAccessibleName(name);
    return box;
}

// A value that no item offers falls back to the first item. For example, a field align of "center"
// shows "左", and the first later edit of that combo writes "left" into m_settings.
void select(QComboBox* box, const QVariant& value) {
    const int index = box->findData(value);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

// QSpinBox clamps setValue to this range. A stored line spacing of 70 shows as 60, while
// m_settings keeps 70 until readForm next runs on another edit and then writes 60.
QSpinBox* number(int low, int high, int step, const QString& name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    box->setSingleStep(step);
    box->setAccessibleName(name);
    return box;
}

ui::SwitchInput* toggle(const QString& name, QWidget* parent) {
    auto* input = new ui::SwitchInput(parent);
    input->setAccessibleName(name);
    return input;
}

// QLineEdit truncates text set beyond maxLength, so a longer stored title or label is cut at the
// limit when it is shown.
QLineEdit* limitedText(int limit, const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(limit);
    edit->setAccessibleName(name);
    return edit;
}

// Built anew for each call, so every field row's combo gets its own list, in receiptParameters
// order.
QList<std::pair<QString, QVariant>> parameterOptions() {
    QList<std::pair<QString, QVariant>> options;
    for (const QString& id : receiptParameters()) {
        options.append({parameterLabel(id), id});
    }
    return options;
}

}  // namespace

// Every section has to be built before setSettings, because setSettings writes into the section
// widgets and ends in updateDividerButton, which uses m_addDivider.
ReceiptSettingsEditor::ReceiptSettingsEditor(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(buildLayoutSection());
    layout->addWidget(buildDeviceSection());
    layout->addWidget(buildFieldSection());
    layout->addWidget(buildDividerSection());
    setSettings(defaultReceiptSettings());
}

QWidget* ReceiptSettingsEditor::buildLayoutSection() {
    QVBoxLayout* body = nullptr;
    QFrame* frame = section(u"版式"_s, this, &body);
    auto* form = new QFormLayout();
    // The paper width is only a label, not an input; no setting is read from it.
    auto* paper = new QLabel(u"58mm（YiDa YD583）"_s, frame);
    form->addRow(u"设备纸宽"_s, paper);
    m_lineWidth =
        choice({{u"24 字符"_s, 24}, {u"32 字符"_s, 32}, {u"42 字符"_s, 42}, {u"48 字符"_s, 48}},
               u"每行字符数"_s, frame);
    form->addRow(u"每行字符数"_s, m_lineWidth);
    m_fontMode =
        choice({{u"标准"_s, u"normal"_s}, {u"紧凑"_s, u"compact"_s}}, u"字体模式"_s, frame);
    form->addRow(u"字体模式"_s, m_fontMode);
    m_titleAlign =
        choice({{u"左对齐"_s, u"left"_s}, {u"居中"_s, u"center"_s}, {u"右对齐"_s, u"right"_s}},
               u"标题对齐"_s, frame);
    form->addRow(u"标题对齐"_s, m_titleAlign);
    m_title = limitedText(32, u"小票标题"_s, frame);
    m_titleCounter = new QLabel(frame);
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_titleCounter);
    form->addRow(u"小票标题"_s, titleRow);
    m_footer = limitedText(48, u"底部提示"_s, frame);
    m_footerCounter = new QLabel(frame);
    auto* footerRow = new QHBoxLayout();
    footerRow->addWidget(m_footer, 1);
    footerRow->addWidget(m_footerCounter);
    form->addRow(u"底部提示"_s, footerRow);
    m_titleBold = toggle(u"标题加粗"_s, frame);
    m_amountBold = toggle(u"金额加粗"_s, frame);
    m_showDivider = toggle(u"显示分隔线"_s, frame);
    form->addRow(u"标题加粗"_s, m_titleBold);
    form->addRow(u"金额加粗"_s, m_amountBold);
    form->addRow(u"显示分隔线"_s, m_showDivider);
    body->addLayout(form);

    // All layout inputs share one slot, readForm, which reads the whole form again rather than
    // only the input that changed.
    for (QComboBox* box : {m_lineWidth, m_fontMode, m_titleAlign}) {
        connect(box, &QComboBox::currentIndexChanged, this, &ReceiptSettingsEditor::readForm);
    }
    for (QLineEdit* edit : {m_title, m_footer}) {
        connect(edit, &QLineEdit::textChanged, this, &ReceiptSettingsEditor::readForm);
    }
    for (ui::SwitchInput* input : {m_titleBold, m_amountBold, m_showDivider}) {
        connect(input, &ui::SwitchInput::toggled, this, &ReceiptSettingsEditor::readForm);
    }
    return frame;
}

QWidget* ReceiptSettingsEditor::buildDeviceSection() {
    QVBoxLayout* body = nullptr;
    QFrame* frame = section(u"设备参数"_s, this, &body);
    auto* form = new QFormLayout();
    m_lineSpacing = number(20, 60, 2, u"行距"_s, frame);
    m_leftMargin = number(0, 24, 1, u"左边距"_s, frame);
    m_feedLines = number(1, 10, 1, u"走纸行数"_s, frame);
    m_copies = number(1, 5, 1, u"打印份数"_s, frame);
    m_cutPaper = toggle(u"切纸命令"_s, frame);
    form->addRow(u"行距"_s, m_lineSpacing);
    form->addRow(u"左边距"_s, m_leftMargin);
    form->addRow(u"走纸行数"_s, m_feedLines);
    form->addRow(u"打印份数"_s, m_copies);
    form->addRow(u"切纸命令"_s, m_cutPaper);
    body->addLayout(form);
    for (QSpinBox* box : {m_lineSpacing, m_leftMargin, m_feedLines, m_copies}) {
        connect(box, &QSpinBox::valueChanged, this, &ReceiptSettingsEditor::readForm);
    }
    connect(m_cutPaper, &ui::SwitchInput::toggled, this, &ReceiptSettingsEditor::readForm);
    return frame;
}

QWidget* ReceiptSettingsEditor::buildFieldSection() {
    QVBoxLayout* body = nullptr;
    QFrame* frame = section(u"打印字段"_s, this, &body);
    m_fields = new QTableWidget(0, FieldColumns, frame);
    m_fields->setAccessibleName(u"打印字段"_s);
    m_fields->setHorizontalHeaderLabels({u"显示"_s, u"排序"_s, u"字段名称"_s, u"字段参数"_s,
                                         u"前缀"_s, u"后缀"_s, u"对齐"_s, u"加粗"_s});
    m_fields->verticalHeader()->hide();
    m_fields->setSelectionMode(QAbstractItemView::NoSelection);
    // One width per FieldColumn, in enum order; the array must stay as long as FieldColumns.
    const int widths[] = {72, 76, 132, 150, 104, 104, 100, 72};
    for (int column = 0; column < FieldColumns; ++column) {
        m_fields->setColumnWidth(column, widths[column]);
    }
    m_fields->verticalHeader()->setDefaultSectionSize(40);
    // Room for sixteen 40 px rows plus a 40 px header, i.e. 680 px.
    m_fields->setMinimumHeight(16 * 40 + 40);
    body->addWidget(m_fields);
    return frame;
}

QWidget* ReceiptSettingsEditor::buildDividerSection() {
    QVBoxLayout* body = nullptr;
    QFrame* frame = section(u"内容分割线"_s, this, &body);
    m_addDivider = new QPushButton(u"添加分割线"_s, frame);
    m_addDivider->setAccessibleName(m_addDivider->text());
    body->addWidget(m_addDivider, 0, Qt::AlignLeft);
    m_dividers = new QTableWidget(0, DividerColumns, frame);
    m_dividers->setAccessibleName(u"内容分割线"_s);
    m_dividers->setHorizontalHeaderLabels({u"显示"_s, u"分割位置"_s, u"样式"_s, u"操作"_s});
    m_dividers->verticalHeader()->hide();
    m_dividers->setSelectionMode(QAbstractItemView::NoSelection);
    m_dividers->setColumnWidth(DividerVisible, 72);
    m_dividers->setColumnWidth(Position, 220);
    m_dividers->setColumnWidth(Style, 130);
    m_dividers->setColumnWidth(Delete, 72);
    m_dividers->verticalHeader()->setDefaultSectionSize(40);
    // Room for eight 40 px rows plus the header, i.e. 360 px.
    m_dividers->setMinimumHeight(8 * 40 + 40);
    body->addWidget(m_dividers);
    connect(m_addDivider, &QPushButton::clicked, this, &ReceiptSettingsEditor::addDivider);
    return frame;
}

void ReceiptSettingsEditor::setSettings(const ReceiptSettings& settings) {
    m_settings = settings;
    // Setting each widget below emits its change signal. With m_filling true, readForm and the row
    // handlers return without writing, so the incoming settings are not overwritten in the middle
    // of the fill.
    m_filling = true;
    select(m_lineWidth, settings.lineWidth);
    // select has already fallen back to the first item when the width is not offered. For a stored
    // 40, index 0 is "24 字符", 24 differs from 40, so a "40 字符" item is inserted at the top and
    // selected.
    if (m_lineWidth->currentData().toInt() != settings.lineWidth) {
        // A stored width the editor does not offer (e.g. 40) stays as it is until changed.
        m_lineWidth->insertItem(0, u"%1 字符"_s.arg(settings.lineWidth), settings.lineWidth);
        m_lineWidth->setCurrentIndex(0);
    }
    select(m_fontMode, settings.fontMode);
    select(m_titleAlign, settings.titleAlign);
    m_title->setText(settings.title);
    m_footer->setText(settings.footer);
    m_titleBold->setChecked(settings.titleBold);
    m_amountBold->setChecked(settings.amountBold);
    m_showDivider->setChecked(settings.showDivider);
    m_lineSpacing->setValue(settings.lineSpacing);
    m_leftMargin->setValue(settings.leftMargin);
    m_feedLines->setValue(settings.feedLines);
    m_copies->setValue(settings.copies);
    m_cutPaper->setChecked(settings.cutPaper);
    m_titleCounter->setText(u"%1/32"_s.arg(settings.title.size()));
    m_footerCounter->setText(u"%1/48"_s.arg(settings.footer.size()));
    fillFields();
    fillDividers();
    m_filling = false;
    // The table rebuilds create new input widgets that start enabled, so the editable state is
    // applied again to cover them.
    setEditable(m_editable);
}

ReceiptSettings ReceiptSettingsEditor::settings() const {
    // Through the normaliser, so what the preview shows is what a save stores.
    return normalizeReceiptSettings(receiptSettingsToJson(m_settings));
}

// findChildren searches recursively, so the cell widgets in both tables, including each divider's
// delete button, are reached as well.
void ReceiptSettingsEditor::setEditable(bool editable) {
    m_editable = editable;
    const QList<QWidget*> inputs = findChildren<QWidget*>();
    for (QWidget* input : inputs) {
        if (qobject_cast<QComboBox*>(input) || qobject_cast<QLineEdit*>(input) ||
            qobject_cast<QSpinBox*>(input) || qobject_cast<ui::SwitchInput*>(input) ||
            (qobject_cast<QPushButton*>(input) && input != m_addDivider)) {
            input->setEnabled(editable);
        }
    }
    updateDividerButton();
}

// Covers only the layout and device inputs. Fields and dividers are written by their own row
// handlers.
void ReceiptSettingsEditor::readForm() {
    if (m_filling) {
        return;
    }
    m_settings.lineWidth = m_lineWidth->currentData().toInt();
    m_settings.fontMode = m_fontMode->currentData().toString();
    m_settings.titleAlign = m_titleAlign->currentData().toString();
    m_settings.title = m_title->text();
    m_settings.footer = m_footer->text();
    m_settings.titleBold = m_titleBold->isChecked();
    m_settings.amountBold = m_amountBold->isChecked();
    m_settings.showDivider = m_showDivider->isChecked();
    m_settings.lineSpacing = m_lineSpacing->value();
    m_settings.leftMargin = m_leftMargin->value();
    m_settings.feedLines = m_feedLines->value();
    m_settings.copies = m_copies->value();
    m_settings.cutPaper = m_cutPaper->isChecked();
    // The counters show the current length against each edit's maxLength, e.g. "5/32".
    m_titleCounter->setText(u"%1/32"_s.arg(m_title->text().size()));
    m_footerCounter->setText(u"%1/48"_s.arg(m_footer->text().size()));
    Q_EMIT changed();
}

void ReceiptSettingsEditor::fillFields() {
    // setRowCount and setCellWidget replace the previous row widgets. The new ones are created
    // enabled, which is why setSettings re-applies setEditable afterwards.
    m_fields->setRowCount(int(m_settings.fields.size()));
    for (int row = 0; row < m_settings.fields.size(); ++row) {
        const ReceiptField& field = m_settings.fields.at(row);
        // Accessible names use the label as it is at fill time and are not updated when the label
        // is edited.
        const QString name = field.label;
        auto* visible = toggle(name + u" 显示"_s, m_fields);
        visible->setChecked(field.visible);
        auto* sort = number(1, 999, 1, name + u" 排序"_s, m_fields);
        sort->setValue(field.sort);
        auto* label = limitedText(24, name + u" 字段名称"_s, m_fields);
        label->setText(field.label);
        auto* parameter = choice(parameterOptions(), name + u" 字段参数"_s, m_fields);
        select(parameter, field.parameter);
        auto* prefix = limitedText(12, name + u" 前缀"_s, m_fields);
        prefix->setText(field.prefix);
        auto* suffix = limitedText(12, name + u" 后缀"_s, m_fields);
        suffix->setText(field.suffix);
        auto* align =
            choice({{u"左"_s, u"left"_s}, {u"右"_s, u"right"_s}}, name + u" 对齐"_s, m_fields);
        select(align, field.align);
        auto* bold = toggle(name + u" 加粗"_s, m_fields);
        bold->setChecked(field.bold);
        m_fields->setCellWidget(row, Visible, visible);
        m_fields->setCellWidget(row, Sort, sort);
        m_fields->setCellWidget(row, Label, label);
        m_fields->setCellWidget(row, Parameter, parameter);
        m_fields->setCellWidget(row, Prefix, prefix);
        m_fields->setCellWidget(row, Suffix, suffix);
        m_fields->setCellWidget(row, Align, align);
        m_fields->setCellWidget(row, Bold, bold);

        // Rows stay in place; each edit changes its own field.
        auto edit = [this, row](auto apply) {
            // The row index is fixed when the row is built. The bound check keeps a handler from
            // writing past the list if it fires after the fields have shrunk.
            if (m_filling || row >= m_settings.fields.size()) {
                return;
            }
            // The row's widget edits only this field in place. Fields are never reordered here,
            // even when sort changes.
            apply(m_settings.fields[row]);
            Q_EMIT changed();
        };
        connect(visible, &ui::SwitchInput::toggled, this,
                [edit](bool on) { edit([on](ReceiptField& f) { f.visible = on; }); });
        connect(sort, &QSpinBox::valueChanged, this,
                [edit](int value) { edit([value](ReceiptField& f) { f.sort = value; }); });
        connect(label, &QLineEdit::textChanged, this,
                [edit](const QString& text) { edit([text](ReceiptField& f) { f.label = text; }); });
        connect(parameter, &QComboBox::currentIndexChanged, this, [edit, parameter](int) {
            const QString value = parameter->currentData().toString();
            edit([value](ReceiptField& f) { f.parameter = value; });
        });
        connect(prefix, &QLineEdit::textChanged, this, [edit](const QString& text) {
            edit([text](ReceiptField& f) { f.prefix = text; });
        });
        connect(suffix, &QLineEdit::textChanged, this, [edit](const QString& text) {
            edit([text](ReceiptField& f) { f.suffix = text; });
        });
        connect(align, &QComboBox::currentIndexChanged, this, [edit, align](int) {
            const QString value = align->currentData().toString();
            edit([value](ReceiptField& f) { f.align = value; });
        });
        connect(bold, &ui::SwitchInput::toggled, this,
                [edit](bool on) { edit([on](ReceiptField& f) { f.bold = on; }); });
    }
}

void ReceiptSettingsEditor::fillDividers() {
    m_dividers->setRowCount(int(m_settings.dividers.size()));
    // The options are the header mark, then one per field in list order keyed by field id, then
    // the footer mark. With sixteen fields that is eighteen options, and an unknown afterFieldId
    // falls back to the header mark.
    QList<std::pair<QString, QVariant>> positions = {{u"标题下方"_s, kHeaderMark.toString()}};
    for (const ReceiptField& field : m_settings.fields) {
        positions.append({u"“%1”后"_s.arg(field.label), field.id});
    }
    positions.append({u"尾注前"_s, kFooterMark.toString()});
    for (int row = 0; row < m_settings.dividers.size(); ++row) {
        const ReceiptDivider& divider = m_settings.dividers.at(row);
        // Dividers are named by their 1-based position, so the names shift after a removal and the
        // next rebuild.
        const QString name = u"分割线 %1"_s.arg(row + 1);
        auto* visible = toggle(name + u" 显示"_s, m_dividers);
        visible->setChecked(divider.visible);
        auto* position = choice(positions, name + u" 分割位置"_s, m_dividers);
        select(position, divider.afterFieldId);
        auto* style =
            choice({{u"虚线"_s, u"dashed"_s}, {u"实线"_s, u"solid"_s}, {u"双线"_s, u"double"_s}},
                   name + u" 样式"_s, m_dividers);
        select(style, divider.style);
        auto* remove = new QPushButton(u"删除"_s, m_dividers);
        remove->setToolTip(u"删除分割线"_s);
        remove->setAccessibleName(name + u" 删除分割线"_s);
        m_dividers->setCellWidget(row, DividerVisible, visible);
        m_dividers->setCellWidget(row, Position, position);
        m_dividers->setCellWidget(row, Style, style);
        m_dividers->setCellWidget(row, Delete, remove);
        connect(visible, &ui::SwitchInput::toggled, this, [this, row](bool on) {
            if (!m_filling && row < m_settings.dividers.size()) {
                m_settings.dividers[row].visible = on;
                Q_EMIT changed();
            }
        });
        connect(position, &QComboBox::currentIndexChanged, this, [this, row, position](int) {
            if (!m_filling && row < m_settings.dividers.size()) {
                m_settings.dividers[row].afterFieldId = position->currentData().toString();
                Q_EMIT changed();
            }
        });
        connect(style, &QComboBox::currentIndexChanged, this, [this, row, style](int) {
            if (!m_filling && row < m_settings.dividers.size()) {
                m_settings.dividers[row].style = style->currentData().toString();
                Q_EMIT changed();
            }
        });
        // Later, not inside the click: rebuilding the table deletes the button that was clicked.
        connect(remove, &QPushButton::clicked, this, [this, row] {
            // The captured row may be stale by the time the queued call runs; removeDivider checks
            // the bounds again.
            QMetaObject::invokeMethod(
                this, [this, row] { removeDivider(row); }, Qt::QueuedConnection);
        });
    }
    // The divider count may have changed, so the add button's enabled state is worked out again
    // after each rebuild.
    updateDividerButton();
}

void ReceiptSettingsEditor::addDivider() {
    // Does nothing when the editor is read-only or the list is already at kMaxDividers.
    if (!m_editable || m_settings.dividers.size() >= kMaxDividers) {
        return;
    }
    // The id is built from the current time in milliseconds. The new divider is placed before the
    // footer, dashed and visible.
    m_settings.dividers.append(
        ReceiptDivider{u"divider-custom-%1"_s.arg(core::currentDateTime().toMSecsSinceEpoch()),
                       kFooterMark.toString(), u"dashed"_s, true});
    // The earlier m_filling value is restored instead of cleared, so a call made while a fill is
    // running does not end that fill's suppression early.
    const bool filling = m_filling;
    m_filling = true;
    fillDividers();
    m_filling = filling;
    // Disables the new row widgets when the editor is read-only and refreshes the add button.
    setEditable(m_editable);
    // The count is taken after the append, so adding to two existing dividers reports "第 3 条".
    Q_EMIT dividerAdded(u"已添加第 %1 条分割线"_s.arg(m_settings.dividers.size()));
    Q_EMIT changed();
}

void ReceiptSettingsEditor::removeDivider(int index) {
    // Also rejects indexes left over from a queued delete click after the list has shrunk.
    if (!m_editable || index < 0 || index >= m_settings.dividers.size()) {
        return;
    }
    m_settings.dividers.removeAt(index);
    m_filling = true;
    fillDividers();
    m_filling = false;
    setEditable(m_editable);
    Q_EMIT changed();
}

void ReceiptSettingsEditor::updateDividerButton() {
    // Enabled only when the editor is editable and the list is below kMaxDividers. Called after
    // every divider rebuild and every setEditable.
    m_addDivider->setEnabled(m_editable && m_settings.dividers.size() < kMaxDividers);
}

}  // namespace xianyue::enterprise
