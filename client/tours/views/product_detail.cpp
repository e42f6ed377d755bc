/*
 * Builds a read-only, scrollable detail page for one tour product from its JSON record, laid out
 * as cards: heading with cover and facts, price options, overview and highlights, costs,
 * itinerary, optional packages and description. Rich text is cleaned before display and every
 * picture address in it is collected into m_pictures: the cover first when its source is allowed,
 * then the description's pictures, then each itinerary day's. Both viewer buttons page through
 * that one list. The base-cost and close buttons only emit signals, leaving the response to
 * whoever listens.
 */
#include "client/tours/views/product_detail.h"

#include "client/core/common/json_read.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/data_table.h"
#include "client/ui/image_viewer.h"
#include "client/ui/rich_text_cleaner.h"
#include "client/ui/rich_text_editor.h"
#include "client/ui/stat_card.h"
#include "client/ui/style.h"
#include "client/ui/table_model.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

namespace json = core::json;

// Empty text goes through orDash; the label wraps and can be selected for copying but not edited.
QLabel* paragraph(QWidget* parent, const QString& text) {
    auto* label = new QLabel(orDash(text), parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Creates its own model parented to parent, so it lives as long as the page. The height is fixed,
// since minimum and maximum match, to the header plus one row height per row, with room for one
// row when empty so the empty text shows: three rows give headerHeight + 3 × rowHeight + 4.
ui::DataTable* smallTable(QWidget* parent, QList<ui::TableColumn> columns,
                          QList<ui::TableRow> rows, const QString& name) {
    auto* model = new ui::TableRowsModel(parent);
    model->setColumns(columns);
    model->setRows(rows);
    auto* table = new ui::DataTable(parent);
    table->setModel(model);
    table->setAccessibleName(name);
    ui::applyColumnLayout(*table, columns);
    table->setMinimumHeight(ui::theme::headerHeight + ui::theme::rowHeight * int(std::max<qsizetype>(1, rows.size())) + 4);
    table->setMaximumHeight(table->minimumHeight());
    table->setEmptyText(u"暂无数据"_s);
    return table;
}

}  // namespace

// Matches only tags written as <img src="…"> with the address in double quotes, and turns &amp;
// back into & so the address can be requested; pictures come out in document order and duplicates
// are kept.
QStringList richTextPictures(const QString& cleanedHtml) {
    static const QRegularExpression source(u"<img src=\"([^\"]+)\""_s);
    QStringList pictures;
    for (auto it = source.globalMatch(cleanedHtml); it.hasNext();)
        pictures.append(it.next().captured(1).replace(u"&amp;"_s, u"&"_s));
    return pictures;
}

TourProductDetailDialog::TourProductDetailDialog(QJsonObject product, QList<TourType> tourTypes,
                                                 ProductDetailOptions options, QWidget* parent)
    : QWidget(parent), m_fetchPicture(options.fetchPicture) {
    setObjectName(u"tourProductDetail"_s);
    // An empty type list falls back to the defaults so tourTypeName still has names to look up.
    if (tourTypes.isEmpty())
        tourTypes = defaultTourTypes();
    // Cleaned once and kept, so the text shown and the text searched for pictures are the same.
    m_description = ui::cleanRichText(product.value(u"description"_s).toString());
    const QString cover = product.value(u"cover_image"_s).toString();
    // Only a cover whose source passes the rich-text image rule is added to the picture list; the
    // cover text itself is still used for the button label.
    if (ui::isAllowedRichTextImageSource(cover))
        m_pictures.append(cover);
    m_pictures.append(richTextPictures(m_description));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(u"旅游线路详情"_s);
    auto* content = new QWidget(scroll);
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(20, 16, 20, 16);
    page->setSpacing(14);

    // Heading: cover, name, facts line, status.
    QVBoxLayout* head = addCard(page, productName(product));
    auto* headRow = new QHBoxLayout;
    auto* coverButton = new QPushButton(content);
    coverButton->setObjectName(u"coverPreview"_s);
    coverButton->setFixedSize(168, 112);
    // The label follows whether the record has any cover text, while the button is enabled
    // whenever any picture exists; without a cover it opens on the first description picture.
    coverButton->setText(cover.isEmpty() ? u"暂无封面"_s : u"线路封面"_s);
    coverButton->setAccessibleName(u"线路封面"_s);
    coverButton->setEnabled(!m_pictures.isEmpty());
    headRow->addWidget(coverButton);
    auto* headText = new QVBoxLayout;
    const QString code = lineTypeCode(json::firstText(product, {u"line_type"}));
    QStringList facts{productId(product),
                      tourTypeName(tourTypes, json::firstText(product, {u"tour_type"})),
                      lineTypeLabel(code)};
    // Drops empty parts so the joined line has no stray separators: an id and a line label without
    // a type name give "id · label".
    facts.removeAll(QString());
    headText->addWidget(paragraph(content, facts.join(u" · "_s)));
    const QString status = productStatusCode(product);
    auto* tag = new ui::StatusTag(productStatusLabel(status), ui::toneFromName(productStatusTone(status)),
                                  content);
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(tag);
    // The base-cost button exists only when the options allow it; otherwise baseCostButton() stays
    // null.
    if (options.canOpenBaseCost) {
        m_baseCost = makeButton(content, u"基础成本"_s);
        tagRow->addWidget(m_baseCost);
        connect(m_baseCost, &QPushButton::clicked, this, &TourProductDetailDialog::baseCostRequested);
    }
    tagRow->addStretch(1);
    headText->addLayout(tagRow);
    auto* factsGrid = new QGridLayout;
    factsGrid->setHorizontalSpacing(24);
    // Days show only when positive, a missing owner shows as 未指定, and the share count defaults to
    // 0 and is truncated to an int.
    const QList<std::pair<QString, QString>> pairs{
        {u"出发城市"_s, json::firstText(product, {u"departure_city"})},
        {u"目的地"_s, json::firstText(product, {u"destination"})},
        {u"行程天数"_s, productDays(product) > 0 ? QString::number(productDays(product)) + u" 天"_s
                                                 : QString()},
        {u"线路负责人"_s, productOwnerName(product).isEmpty() ? u"未指定"_s : productOwnerName(product)},
        {u"团期数量"_s, QString::number(options.departuresCount)},
        {u"分享浏览"_s, QString::number(int(json::firstNumber(product, {u"share_view_count"}).value_or(0))) +
                            u" 次"_s}};
    // Lays out three pairs per row: pair i goes to row i / 3, column i % 3, so the fourth pair
    // starts the second row.
    for (int i = 0; i < pairs.size(); ++i)
        factsGrid->addWidget(infoPair(content, pairs[i].first, pairs[i].second), i / 3, i % 3);
    headText->addLayout(factsGrid);
    headRow->addLayout(headText, 1);
    head->addLayout(headRow);
    // m_pictures is read at click time, so the viewer also gets the itinerary pictures appended
    // further down; it starts at index 0.
    connect(coverButton, &QPushButton::clicked, this, [this] {
        ui::ImageViewer::open(this, m_pictures, 0, m_fetchPicture);
    });

    // Price options.
    QList<ui::TableRow> priceRows;
    // The default mark uses the info tone; any status other than inactive is shown as enabled.
    for (const PriceOption& option : readPriceOptions(product)) {
        priceRows.append({option.id,
                          {{option.description},
                           {formatProductMoney(option.price)},
                           {formatProductMoney(option.settlementPrice)},
                           {option.isDefault ? u"默认"_s : u"-"_s, {}, option.isDefault ? u"info"_s : QString()},
                           {option.status == u"inactive" ? u"停用"_s : u"启用"_s}}});
    }
    addCard(page, u"价格方案"_s)
        ->addWidget(smallTable(content,
                               {{u"description"_s, u"价格说明"_s, Qt::AlignLeft, 200},
                                {u"price"_s, u"售价"_s, Qt::AlignRight, 110},
                                {u"settlement"_s, u"结算价"_s, Qt::AlignRight, 110},
                                {u"default"_s, u"默认"_s, Qt::AlignLeft, 80},
                                {u"status"_s, u"状态"_s, Qt::AlignLeft, 80}},
                               priceRows, u"价格方案"_s));

    // Lines come from readItemLines on the given key; with none, a single paragraph built from
    // empty text keeps the card from being blank.
    const auto listCard = [&](const QString& title, const QString& key) {
        QVBoxLayout* card = addCard(page, title);
        const QStringList items = readItemLines(product.value(key));
        if (items.isEmpty())
            card->addWidget(paragraph(content, {}));
        for (const QString& item : items)
            card->addWidget(paragraph(content, u"• "_s + item));
    };
    listCard(u"行程概况"_s, u"overview"_s);
    listCard(u"行程亮点"_s, u"highlights"_s);

    QVBoxLayout* costs = addCard(page, u"费用说明"_s);
    // Booking notes check both the notes and notice keys, as the form does; the other two read
    // only their own key.
    for (const auto& [label, key] : {std::pair{u"费用包含"_s, u"includes"_s},
                                     std::pair{u"费用不含"_s, u"excludes"_s},
                                     std::pair{u"预订须知"_s, u"notes"_s}}) {
        costs->addWidget(infoPair(content, label,
                                  key == u"notes" ? json::firstText(product, {u"notes", u"notice"})
                                                  : json::firstText(product, {key})));
    }

    QVBoxLayout* days = addCard(page, u"详细行程"_s);
    const QList<ItineraryDay> itinerary = readItinerary(product.value(u"itineraries"_s));
    if (itinerary.isEmpty())
        days->addWidget(paragraph(content, u"暂无详细行程"_s));
    for (const ItineraryDay& day : itinerary) {
        auto* title = new QLabel(u"第 "_s + QString::number(day.dayNumber) + u" 天 "_s + day.title,
                                 content);
        title->setObjectName(u"groupTitle"_s);
        days->addWidget(title);
        // Each day's HTML is cleaned on its own; a day with nothing left after cleaning gets no
        // text surface and adds no pictures.
        const QString dayHtml = ui::cleanRichText(day.description);
        if (!dayHtml.isEmpty()) {
            auto* text = new ui::RichTextSurface(content);
            text->setReadOnly(true);
            text->setPictureFetch(m_fetchPicture);
            text->setHtml(dayHtml);
            text->setAccessibleName(u"第 %1 天行程描述"_s.arg(day.dayNumber));
            text->setMinimumHeight(80);
            text->setMaximumHeight(220);
            days->addWidget(text);
            // Appended after the description's pictures, so itinerary pictures come last in the
            // viewer.
            m_pictures.append(richTextPictures(dayHtml));
        }
        days->addWidget(paragraph(content, u"交通：%1　住宿：%2　餐饮：%3　景点：%4"_s
                                               .arg(orDash(day.transportation), orDash(day.accommodation),
                                                    orDash(day.meals), orDash(day.attractions))));
    }

    QVBoxLayout* packages = addCard(page, u"自选包"_s);
    const QList<OptionalPackage> packageList = readPackages(product.value(u"optional_fee_packages"_s));
    if (packageList.isEmpty()) {
        packages->addWidget(paragraph(content, u"暂无自选包"_s));
    } else {
        QList<ui::TableRow> rows;
        for (const OptionalPackage& p : packageList) {
            rows.append({p.id,
                         {{p.name}, {orDash(p.content)}, {formatProductMoney(p.price)},
                          {formatProductMoney(p.settlementPrice)}}});
        }
        packages->addWidget(smallTable(content,
                                       {{u"name"_s, u"名称"_s, Qt::AlignLeft, 160},
                                        {u"content"_s, u"内容说明"_s, Qt::AlignLeft, 240},
                                        {u"price"_s, u"售价"_s, Qt::AlignRight, 100},
                                        {u"settlement"_s, u"结算价"_s, Qt::AlignRight, 100}},
                                       rows, u"自选包"_s));
    }

    QVBoxLayout* description = addCard(page, u"线路描述"_s);
    if (m_description.isEmpty()) {
        description->addWidget(paragraph(content, u"暂无线路描述"_s));
    } else {
        auto* text = new ui::RichTextSurface(content);
        text->setReadOnly(true);
        text->setPictureFetch(m_fetchPicture);
        text->setHtml(m_description);
        text->setAccessibleName(u"线路描述"_s);
        text->setMinimumHeight(240);
        description->addWidget(text);
        // The button appears only when there is more than the leading entry: the offset is 1 when
        // the cover text is non-empty and 0 otherwise, and the viewer opens at that offset.
        if (m_pictures.size() > (cover.isEmpty() ? 0 : 1)) {
            auto* view = makeButton(content, u"查看图片"_s, u"text"_s);
            description->addWidget(view, 0, Qt::AlignLeft);
            connect(view, &QPushButton::clicked, this, [this, cover] {
                ui::ImageViewer::open(this, m_pictures, cover.isEmpty() ? 0 : 1,
                                      m_fetchPicture);
            });
        }
    }
    page->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto* footer = new QFrame(this);
    footer->setObjectName(u"modalFooter"_s);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(20, 10, 20, 12);
    footerLayout->addStretch(1);
    auto* close = makeButton(footer, u"关闭"_s);
    footerLayout->addWidget(close);
    outer->addWidget(footer);
    // Close only emits closeRequested; closing the surrounding dialog is left to whoever listens.
    connect(close, &QPushButton::clicked, this, &TourProductDetailDialog::closeRequested);
}

}  // namespace xianyue::tours::views
