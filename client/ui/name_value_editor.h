#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace xianyue::ui {

struct NameValue {
    QString name;
    QString value;
    bool operator==(const NameValue&) const = default;
};

// Texts of a name/value editor; each form names its own ("游客姓名", "新增游客", ...).
struct NameValueTexts {
    QString nameLabel = QStringLiteral("名称");
    QString valueLabel = QStringLiteral("内容");
    QString namePlaceholder = QStringLiteral("请输入名称");
    QString valuePlaceholder = QStringLiteral("请输入内容");
    QString addText = QStringLiteral("添加");
};

// Edits a list of name/value pairs: one row per pair with a remove button, and an add button.
class NameValueEditor : public QWidget {
    Q_OBJECT
public:
    explicit NameValueEditor(QWidget* parent = nullptr);

    void setTexts(const NameValueTexts& texts);
    void setPairs(const QList<NameValue>& pairs);
    QList<NameValue> pairs() const;
    void addPair();
    void setReadOnly(bool readOnly);

    // Pairs as the form values carry them: a list of {"name", "value"} maps.
    static QVariantList toVariant(const QList<NameValue>& pairs);
    static QList<NameValue> fromVariant(const QVariant& value);

Q_SIGNALS:
    void pairsChanged();

private:
    struct Row {
        QLineEdit* name;
        QLineEdit* value;
        QToolButton* remove;
    };
    void appendRow(const NameValue& pair);
    void removeRow(QToolButton* button);
    void relabel();

    NameValueTexts m_texts;
    QList<Row> m_rows;
    QGridLayout* m_grid;
    QPushButton* m_add;
    bool m_readOnly = false;
};

}  // namespace xianyue::ui
