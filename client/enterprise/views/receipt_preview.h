#pragma once

#include "client/enterprise/receipt_composer.h"

#include <QList>
#include <QWidget>

namespace xianyue::enterprise {

struct ReceiptSettings;

// The receipt drawn as the printer would lay it out: a paper as wide as the line width in
// columns, the compact font narrower, bold lines emphasised.
class ReceiptPreview : public QWidget {
    Q_OBJECT

public:
    explicit ReceiptPreview(QWidget* parent = nullptr);

    void showReceipt(const ReceiptSettings& settings, const QHash<QString, QString>& values);
    // The lines shown, as plain text (for tests and screen readers).
    QString plainText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont lineFont(bool bold) const;
    int columnWidth() const;

    QList<ReceiptLine> m_lines;
    int m_lineWidth = 32;
    bool m_compact = false;
};

}  // namespace xianyue::enterprise
