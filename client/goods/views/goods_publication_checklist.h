#pragma once

#include "client/goods/goods_rules.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace xianyue::goods {

// "上架准备": one tag per item (done, missing when required, else suggested), the note, and the
// zero-price warning for cash goods sold at 0.
class GoodsPublicationChecklist : public QWidget {
    Q_OBJECT

public:
    explicit GoodsPublicationChecklist(QWidget* parent = nullptr);

    void setInput(const ChecklistInput& input);
    // The tags' texts, in order ("商品名称 · 已完成").
    QStringList tagTexts() const;
    bool showsZeroPriceWarning() const;

private:
    QHBoxLayout* m_tags = nullptr;
    QList<QLabel*> m_tagLabels;
    QLabel* m_warning = nullptr;
};

}  // namespace xianyue::goods
