/*
 * Edits a list of name/value pairs as grid rows, each with two line edits and a remove button,
 * above an add button. m_rows mirrors the grid rows in order. appendRow builds one row and relabel
 * renumbers the accessible names of all rows. Removing a row copies the other rows' texts and
 * rebuilds every row through setPairs. pairsChanged fires on each text edit, add, removal or
 * replacement. toVariant and fromVariant convert pairs to and from a list of maps keyed "name" and
 * "value".
 */
#include "client/ui/name_value_editor.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/ui/icons.h"
#include "client/ui/style.h"

namespace xianyue::ui {

NameValueEditor::NameValueEditor(QWidget* parent)
    : QWidget(parent), m_grid(new QGridLayout()), m_add(new QPushButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::spacing);
    m_grid->setHorizontalSpacing(theme::spacing);
    m_grid->setVerticalSpacing(theme::spacing);
    m_grid->setColumnStretch(0, 2);
    m_grid->setColumnStretch(1, 3);
    layout->addLayout(m_grid);
    m_add->setProperty("variant", QStringLiteral("text"));
    m_add->setIcon(icon(u"plus", QColor(theme::primary)));
    m_add->setIconSize(QSize(14, 14));
    layout->addWidget(m_add, 0, Qt::AlignLeft);
    // addPair leaves the new row last in m_rows, so focus lands on that row's name field.
    connect(m_add, &QPushButton::clicked, this, [this] {
        addPair();
        m_rows.last().name->setFocus();
    });
    // Applies the default texts so the add button has a label before any form sets its own.
    setTexts(NameValueTexts{});
}

void NameValueEditor::setTexts(const NameValueTexts& texts) {
    m_texts = texts;
    m_add->setText(texts.addText);
    m_add->setAccessibleName(texts.addText);
    // Rows that already exist take the new placeholders and names at once; later rows get them
    // through appendRow.
    relabel();
}

void NameValueEditor::setPairs(const QList<NameValue>& pairs) {
    // Old widgets leave the grid and hide at once, but are deleted only when control returns to
    // the event loop.
    for (const Row& row : m_rows) {
        for (QWidget* w : {static_cast<QWidget*>(row.name), static_cast<QWidget*>(row.value),
                           static_cast<QWidget*>(row.remove)}) {
            m_grid->removeWidget(w);
            w->hide();
            w->deleteLater();  // the remove button may be the sender right now
        }
    }
    m_rows.clear();
    // Rows are appended in order, so pair i lands in grid row i; pairsChanged fires once at the
    // end, even when the pairs are unchanged.
    for (const NameValue& pair : pairs)
        appendRow(pair);
    Q_EMIT pairsChanged();
}

QList<NameValue> NameValueEditor::pairs() const {
    QList<NameValue> result;
    for (const Row& row : m_rows)
        result.append({row.name->text(), row.value->text()});
    return result;
}

void NameValueEditor::addPair() {
    // An empty pair gives a row with two empty fields.
    appendRow({});
    Q_EMIT pairsChanged();
}

void NameValueEditor::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    for (const Row& row : m_rows) {
        row.name->setReadOnly(readOnly);
        row.value->setReadOnly(readOnly);
        row.remove->setVisible(!readOnly);
    }
    m_add->setVisible(!readOnly);
}

void NameValueEditor::appendRow(const NameValue& pair) {
    Row row{new QLineEdit(pair.name, this), new QLineEdit(pair.value, this), new QToolButton(this)};
    row.remove->setProperty("variant", QStringLiteral("icon"));
    row.remove->setIcon(icon(u"trash-2", QColor(theme::mutedText)));
    row.remove->setIconSize(QSize(16, 16));
    row.remove->setFixedSize(32, 32);
    // A row added while read-only starts read-only with its remove button hidden, the same as
    // setReadOnly would leave it.
    row.name->setReadOnly(m_readOnly);
    row.value->setReadOnly(m_readOnly);
    row.remove->setVisible(!m_readOnly);
    connect(row.name, &QLineEdit::textChanged, this, &NameValueEditor::pairsChanged);
    connect(row.value, &QLineEdit::textChanged, this, &NameValueEditor::pairsChanged);
    QToolButton* remove = row.remove;
    // The lambda captures the button rather than an index, because indices shift whenever rows are
    // removed and rebuilt.
    connect(remove, &QToolButton::clicked, this, [this, remove] { removeRow(remove); });
    // The new row goes to the grid row equal to the current row count; for example, the third row
    // goes to grid row 2.
    const int at = int(m_rows.size());
    m_grid->addWidget(row.name, at, 0);
    m_grid->addWidget(row.value, at, 1);
    m_grid->addWidget(row.remove, at, 2);
    m_rows.append(row);
    relabel();
}

void NameValueEditor::removeRow(QToolButton* button) {
    // The row is found by its remove button, and the texts of all other rows are copied before
    // setPairs deletes every widget.
    QList<NameValue> kept;
    for (const Row& row : m_rows) {
        if (row.remove != button)
            kept.append({row.name->text(), row.value->text()});
    }
    // Rebuild so the grid has no holes and the tab order stays top to bottom.
    setPairs(kept);
}

void NameValueEditor::relabel() {
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        // Numbers start at 1, so the first row's name field reads as "名称 1" under the default
        // texts.
        const QString number = QString::number(i + 1);
        row.name->setPlaceholderText(m_texts.namePlaceholder);
        row.value->setPlaceholderText(m_texts.valuePlaceholder);
        row.name->setAccessibleName(m_texts.nameLabel + QLatin1Char(' ') + number);
        row.value->setAccessibleName(m_texts.valueLabel + QLatin1Char(' ') + number);
        row.remove->setAccessibleName(QStringLiteral("删除第 %1 项").arg(number));
        row.remove->setToolTip(QStringLiteral("删除"));
    }
}

QVariantList NameValueEditor::toVariant(const QList<NameValue>& pairs) {
    QVariantList list;
    for (const NameValue& pair : pairs)
        list.append(QVariantMap{{QStringLiteral("name"), pair.name},
                                {QStringLiteral("value"), pair.value}});
    return list;
}

QList<NameValue> NameValueEditor::fromVariant(const QVariant& value) {
    QList<NameValue> pairs;
    for (const QVariant& item : value.toList()) {
        const QVariantMap map = item.toMap();
        // A missing key converts to an empty string, so an item without "value" gives a pair with
        // an empty value.
        pairs.append({map.value(QStringLiteral("name")).toString(),
                      map.value(QStringLiteral("value")).toString()});
    }
    return pairs;
}

}  // namespace xianyue::ui
