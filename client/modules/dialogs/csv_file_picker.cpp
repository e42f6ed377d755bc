/*
 * Decodes CSV bytes into text and provides a small widget that picks a local CSV file, checks its
 * name and size, and keeps its name and decoded text. chooseFile opens the system dialog and hands
 * the path to loadFile, which either returns an error text (reported as errorOccurred) or stores
 * the file, shows "已选择：{name}" and emits fileChanged. A refused file leaves the previously taken
 * one in place.
 */
#include "client/modules/dialogs/csv_file_picker.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace xianyue::modules {

QString decodeCsvText(const QByteArray& bytes) {
    QByteArray data = bytes;
    // Drops the three-byte UTF-8 byte-order mark so it does not end up in the first column's name.
    if (data.startsWith("\xEF\xBB\xBF")) {
        data.remove(0, 3);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(data);
    if (!utf8.hasError()) {
        return text;
    }
    // Data that is not valid UTF-8 is tried as GB18030, but only when this Qt build provides that
    // codec.
    QStringDecoder chinese("GB18030");
    if (chinese.isValid()) {
        QString decoded = chinese.decode(data);
        if (!chinese.hasError()) {
            return decoded;
        }
    }
    // When neither decoding is clean, the UTF-8 result is kept, with replacement characters where
    // bytes were invalid.
    return text;
}

CsvFilePicker::CsvFilePicker(const QString& accessibleLabel, QWidget* parent)
    : QWidget(parent),
      m_choose(new QPushButton(u"选择 CSV 文件"_s, this)),
      m_chosen(new QLabel(this)) {
    setObjectName(u"csvFilePicker"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // An empty label falls back to the button's own text so the button always has an accessible
    // name.
    m_choose->setAccessibleName(accessibleLabel.isEmpty() ? m_choose->text() : accessibleLabel);
    m_choose->setAccessibleDescription(m_choose->text());
    m_chosen->setObjectName(u"hint"_s);
    m_chosen->setTextFormat(Qt::PlainText);
    // Stays hidden until loadFile takes a file.
    m_chosen->hide();
    layout->addWidget(m_choose);
    layout->addWidget(m_chosen, 1);
    connect(m_choose, &QPushButton::clicked, this, &CsvFilePicker::chooseFile);
}

QString CsvFilePicker::chosenText() const {
    // Empty until a file has been taken, so a label showing it never reads "已选择：" with no name.
    return m_fileName.isEmpty() ? QString() : u"已选择："_s + m_fileName;
}

QString CsvFilePicker::loadFile(const QString& path) {
    const QFileInfo info(path);
    // Only the name's suffix is checked, ignoring case; "DATA.CSV" passes, while "data.csv.txt" is
    // refused.
    if (!info.fileName().endsWith(u".csv"_s, Qt::CaseInsensitive)) {
        return wrongTypeText();
    }
    // A file of exactly kMaxBytes (5 × 1024 × 1024 = 5,242,880 bytes) still passes; one byte more
    // is refused.
    if (info.size() > kMaxBytes) {
        return tooLargeText();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return readFailureText();
    }
    // Read one byte past the limit, so a file that grew after the check is still refused.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) {
        return tooLargeText();
    }
    // Name and content are replaced only after every check passes.
    m_fileName = info.fileName();
    m_content = decodeCsvText(bytes);
    m_chosen->setText(chosenText());
    m_chosen->show();
    Q_EMIT fileChanged();
    return QString();
}

void CsvFilePicker::chooseFile() {
    const QString path =
        QFileDialog::getOpenFileName(this, m_choose->text(), QString(), u"CSV 文件 (*.csv)"_s);
    // An empty path means the user cancelled the dialog, which is not an error.
    if (path.isEmpty()) {
        return;
    }
    if (const QString error = loadFile(path); !error.isEmpty()) {
        Q_EMIT errorOccurred(error);
    }
}

}  // namespace xianyue::modules
