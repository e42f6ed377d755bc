#pragma once

#include <QJsonObject>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace xianyue::tours::views {

// The share content ("线路分享"): the product's name, its view count and the public link with
// "复制"; "关闭" and "打开链接" (in the system browser). The link is already resolved.
class ProductShareView : public QWidget {
    Q_OBJECT

public:
    explicit ProductShareView(QJsonObject product, QWidget* parent = nullptr);

    QString link() const;
    void copyLink();
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* openButton() const { return m_open; }

Q_SIGNALS:
    void closeRequested();

private:
    QLineEdit* m_link;
    QPushButton* m_copy;
    QPushButton* m_open;
};

}  // namespace xianyue::tours::views
