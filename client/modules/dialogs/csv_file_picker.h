#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace xianyue::modules {

// Picks a local CSV file for an import form and keeps its text: "选择 CSV 文件", the chosen name
// as "已选择：{name}". Only names ending in .csv are taken, and only files of a bounded size.
class CsvFilePicker : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 kMaxBytes = 5 * 1024 * 1024;
    static QString wrongTypeText() { return QStringLiteral("当前本地导入仅支持 CSV 文件"); }
    static QString tooLargeText() { return QStringLiteral("CSV 文件不能超过 5MB"); }
    static QString readFailureText() { return QStringLiteral("CSV 文件读取失败"); }

    explicit CsvFilePicker(const QString& accessibleLabel, QWidget* parent = nullptr);

    QString fileName() const { return m_fileName; }
    QString content() const { return m_content; }
    bool hasFile() const { return !m_fileName.isEmpty(); }

    // Reads a file; returns the error text, or empty when it was taken.
    QString loadFile(const QString& path);
    // Lets the user choose a file; a refusal is reported through errorOccurred.
    void chooseFile();

    QPushButton* chooseButton() const { return m_choose; }
    QString chosenText() const;

Q_SIGNALS:
    void fileChanged();
    void errorOccurred(const QString& message);

private:
    QString m_fileName;
    QString m_content;
    QPushButton* m_choose;
    QLabel* m_chosen;
};

// The text of CSV bytes: UTF-8 (a leading byte-order mark dropped), else GB18030, as spreadsheet
// programs on Chinese Windows save it.
QString decodeCsvText(const QByteArray& bytes);

}  // namespace xianyue::modules
