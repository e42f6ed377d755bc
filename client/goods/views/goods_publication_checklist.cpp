/*
 * Shows the publication checklist as a row of tone-coloured tags, a note and a zero-price warning.
 * setInput recomputes the items through publicationChecklist on each call, reuses the tag labels,
 * rewrites each tag's text and tone, and shows the warning as sellsForZero decides.
 */
#include "client/goods/views/goods_publication_checklist.h"

#include "client/goods/views/goods_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::goods {

GoodsPublicationChecklist::GoodsPublicationChecklist(QWidget* parent) : QWidget(parent) {
    setObjectName(u"goodsPublicationChecklist"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(sectionTitle(u"上架准备"_s, this));
    auto* row = new QWidget(this);
    m_tags = new QHBoxLayout(row);
    m_tags->setContentsMargins(0, 0, 0, 0);
    m_tags->setSpacing(8);
    layout->addWidget(row);
    layout->addWidget(
        noteLabel(u"分类、封面和说明帮助销售介绍商品；门店可售数量在销售工作台查看。"_s, this));
    m_warning =
        plainLabel(u"当前售价为 0，上架后将按零现金价格销售，请确认是否符合业务规则。"_s, this);
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(u"color: #b45309;"_s);
    m_warning->hide();
    layout->addWidget(m_warning);
}

void GoodsPublicationChecklist::setInput(const ChecklistInput& input) {
    const QList<ChecklistItem> items = publicationChecklist(input);
    // Labels are created only as needed and then reused, so repeated calls do not rebuild the row.
    while (m_tagLabels.size() < items.size()) {
        QLabel* tag = toneTag(QString(), u"info"_s, m_tags->parentWidget());
        m_tags->addWidget(tag);
        m_tagLabels.append(tag);
    }
    // The stretch is added once, when the layout holds exactly the tags. For example, a first call
    // with 4 items leaves 4 tags, count 4, so the stretch goes in and count becomes 5; the next
    // call with 4 items sees 5 and adds none.
    if (m_tags->count() == items.size())
        m_tags->addStretch();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ChecklistState state = items.at(i).state();
        m_tagLabels[i]->setText(items.at(i).name + u" · "_s + checklistStateText(state));
        const QString tone = state == ChecklistState::Done      ? u"success"_s
                             : state == ChecklistState::Missing ? u"danger"_s
                                                                : u"info"_s;
        // Style sheet rules keyed on a dynamic property do not re-apply by themselves, so the
        // label is re-polished, and only when its tone actually changes.
        if (m_tagLabels[i]->property("tone").toString() != tone) {
            m_tagLabels[i]->setProperty("tone", tone);
            m_tagLabels[i]->style()->unpolish(m_tagLabels[i]);
            m_tagLabels[i]->style()->polish(m_tagLabels[i]);
        }
    }
    m_warning->setVisible(sellsForZero(input.sale));
}

QStringList GoodsPublicationChecklist::tagTexts() const {
    QStringList texts;
    for (const QLabel* tag : m_tagLabels)
        texts.append(tag->text());
    return texts;
}

bool GoodsPublicationChecklist::showsZeroPriceWarning() const {
    return !m_warning->isHidden();
}

}  // namespace xianyue::goods
