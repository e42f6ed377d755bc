#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace xianyue::ui {

// A picture field: a 54-pixel avatar with "选择图片" and "移除". A chosen file must really be a
// PNG, JPEG or WEBP picture (judged by its content, not its name) of at most 5 MB; it is kept as
// a data URL.
class ImageInput : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 maxBytes = 5 * 1024 * 1024;
    static QString formatError() { return QStringLiteral("仅支持 PNG、JPG、WEBP 格式图片"); }
    static QString sizeError() { return QStringLiteral("图片文件不能超过 5MB"); }
    static QString readError() { return QStringLiteral("图片读取失败"); }

    explicit ImageInput(QWidget* parent = nullptr);

    QString value() const { return m_value; }
    // Takes a data URL of a picture or an address the service gave; only data URLs are drawn.
    void setValue(const QString& value);

    // Reads a file; returns the error text, or empty on success (the value then changes).
    QString loadFile(const QString& path);
    // Lets the user pick a file; a failure is reported through errorOccurred.
    void chooseFile();

    // The MIME type of picture bytes by their signature, or empty when not PNG, JPEG or WEBP.
    static QString pictureMimeType(const QByteArray& head);

Q_SIGNALS:
    void valueChanged(const QString& value);
    void errorOccurred(const QString& message);

private:
    void showAvatar();

    QString m_value;
    QLabel* m_avatar;
    QPushButton* m_choose;
    QPushButton* m_remove;
};

}  // namespace xianyue::ui
