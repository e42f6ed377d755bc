/*
 * Edits a tour product record, new or existing, in one scrollable form and saves it through
 * ProductActions. The constructor builds the cards in order, each reading its first values from
 * m_record. Repeated parts (price options, itinerary days, packages, overview and highlight lines)
 * are kept as heap-allocated row structs in lists; Qt owns their widgets through each card, while
 * the structs are freed by hand. Cover and rich-text uploads go through the same actions and set
 * busy flags that block saving. save runs validate, showErrors and collectRecord in that order,
 * awaits saveProduct and emits saved.
 */
#include "client/tours/views/product_form.h"

#include "client/core/api/api_error.h"
#include "client/core/common/json_read.h"
#include "client/core/common/money.h"
#include "client/tours/product_actions.h"
#include "client/tours/views/form_parts.h"
#include "client/ui/inputs.h"
#include "client/ui/rich_text_editor.h"
#include "client/ui/select_inputs.h"
#include "client/ui/toast.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace xianyue::tours::views {
namespace {

namespace json = core::json;

// 5 MiB, that is 5 × 1024 × 1024 = 5,242,880 bytes, compared with the file size before the file is
// read.
constexpr qint64 kMaxCoverBytes = 5 * 1024 * 1024;

// Adapts ProductActions::uploadAsset to the rich-text editor's upload callback: PDF assets map to
// the PDF kind and everything else to images. A request error becomes result.error instead of a
// throw, while other exceptions still propagate. An empty url list is passed on as it is.
QCoro::Task<ui::RichTextUploadResult> uploadThrough(ProductActions* actions,
                                                    ui::RichTextAsset asset) {
    ui::RichTextUploadResult result;
    try {
        auto awaited = co_await actions->uploadAsset(
            asset.kind == ui::RichTextAsset::Kind::Pdf ? AssetKind::Pdf : AssetKind::Image,
            asset.fileName, asset.mimeType, asset.content);
        result.urls = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        result.error = error.message();
    }
    co_return result;
}

// A money text with at most two decimals, not negative; nothing when it is not one.
std::optional<double> moneyOf(const QString& text) {
    // For example "12.5" becomes 1250 fen and then 12.5 yuan; text that does not parse gives
    // nullopt, which validate treats as an invalid amount.
    const std::optional<core::Fen> fen = core::parseYuanText(text);
    if (!fen)
        return std::nullopt;
    return core::yuanFromFen(*fen);
}

// Goes through fen so a stored double prints as two-decimal text; a value fenFromYuan rejects
// leaves the field empty, showing its placeholder.
QString moneyText(double value) {
    const std::optional<core::Fen> fen = core::fenFromYuan(value);
    return fen ? core::fenToDecimalText(*fen) : QString();
}

// Created without a parent; the edit gains one once the layout holding it is installed on a
// widget.
QLineEdit* lineEdit(const QString& text, const QString& placeholder = {}) {
    auto* edit = new ui::TextInput;
    edit->setText(text);
    edit->setPlaceholderText(placeholder);
    return edit;
}

ui::TextArea* textArea(const QString& text, int rows = 3) {
    auto* area = new ui::TextArea;
    area->setRows(rows);
    area->setPlainText(text);
    return area;
}

// Compares the suffix case-insensitively with the same list the file dialog offers: "Photo.JPG"
// passes, "logo.svg" does not.
bool isPictureName(const QString& name) {
    static const QStringList suffixes{u"jpg"_s, u"jpeg"_s, u"jpe"_s,  u"jfif"_s,
                                      u"png"_s, u"gif"_s,  u"webp"_s, u"bmp"_s};
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

}  // namespace

// The returned callback keeps a raw pointer to actions, so actions must outlive every editor
// holding this uploader.
ui::RichTextUploader richTextUploader(ProductActions& actions) {
    ProductActions* target = &actions;
    return [target](ui::RichTextAsset asset) { return uploadThrough(target, std::move(asset)); };
}

// --- rows of the repeated parts

struct ProductRouteFormDialog::PriceRow {
    // The card parents all of the row's widgets, so deleting the card removes them; the struct
    // itself is freed separately.
    QFrame* card = nullptr;
    QLabel* heading = nullptr;
    // Id of the loaded option, written back by collectRecord; empty for rows added in the form.
    QString id;
    QLineEdit* description = nullptr;
    QLineEdit* price = nullptr;
    QLineEdit* settlement = nullptr;
    ui::SelectInput* status = nullptr;
    QRadioButton* isDefault = nullptr;
    QPushButton* remove = nullptr;
};

struct ProductRouteFormDialog::DayRow {
    QFrame* card = nullptr;
    QLabel* heading = nullptr;
    // Carried unchanged into the collected day; empty for days added in the form.
    QString id;
    QLineEdit* title = nullptr;
    QLineEdit* transportation = nullptr;
    QLineEdit* accommodation = nullptr;
    QLineEdit* meals = nullptr;
    QLineEdit* attractions = nullptr;
    ui::RichTextEditor* description = nullptr;
};

struct ProductRouteFormDialog::PackageRow {
    QFrame* card = nullptr;
    QLabel* heading = nullptr;
    QString id;
    QLineEdit* name = nullptr;
    QLineEdit* price = nullptr;
    QLineEdit* settlement = nullptr;
    QLineEdit* content = nullptr;
};

struct ProductRouteFormDialog::LineRow {
    // One overview or highlight line: row holds the edit and its delete button.
    QWidget* row = nullptr;
    QLineEdit* edit = nullptr;
};

// --- the form

ProductRouteFormDialog::ProductRouteFormDialog(QJsonObject record, QList<TourType> tourTypes,
                                               QJsonArray employees, ProductActions& actions,
                                               QWidget* parent)
    : QWidget(parent),
      m_record(std::move(record)),
      m_productId(productId(m_record)),
      m_types(std::move(tourTypes)),
      m_employees(std::move(employees)),
      m_actions(actions) {
    setObjectName(u"productRouteForm"_s);
    // Without tour types from the caller the defaults fill the type select.
    if (m_types.isEmpty())
        m_types = defaultTourTypes();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"formScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAccessibleName(title());
    auto* content = new QWidget(scroll);
    content->setObjectName(u"formContent"_s);
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(20, 16, 20, 16);
    page->setSpacing(14);
    // These calls fix the order of the cards on the page; buildPrices already runs renumber before
    // the day and package cards exist.
    buildBasics(page);
    buildPrices(page);
    buildCover(page);
    buildLines(page);
    buildTexts(page);
    buildItinerary(page);
    buildDescription(page);
    buildPackages(page);
    page->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* footer = new QFrame(this);
    footer->setObjectName(u"modalFooter"_s);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(20, 10, 20, 12);
    footerLayout->addStretch(1);
    m_cancel = makeButton(footer, u"取消"_s);
    m_save = makeButton(footer, QString(), u"primary"_s);
    footerLayout->addWidget(m_cancel);
    footerLayout->addWidget(m_save);
    outer->addWidget(footer);
    connect(m_cancel, &QPushButton::clicked, this, &ProductRouteFormDialog::closeRequested);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Sets the first label, with create or save wording, before any upload or save.
    updateSaveButton();
}

// Only the row structs and field boxes are freed here; their widgets belong to the widget tree and
// go with the form.
ProductRouteFormDialog::~ProductRouteFormDialog() {
    qDeleteAll(m_prices);
    qDeleteAll(m_days_);
    qDeleteAll(m_packages);
    qDeleteAll(m_overview);
    qDeleteAll(m_highlights);
    qDeleteAll(m_fields);
}

QString ProductRouteFormDialog::title() const {
    return isEditing() ? u"编辑旅游线路"_s : u"新增旅游线路"_s;
}

void ProductRouteFormDialog::buildBasics(QVBoxLayout* page) {
    QVBoxLayout* card = addCard(page, u"基本信息"_s);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    card->addLayout(grid);
    // Wraps an editor in a FieldBox stored under its record key, so validate, showErrors and
    // fieldError reach each field's error label by that key.
    const auto place = [this, grid](const QString& key, const QString& label, QWidget* editor,
                                    bool required, int row, int column, int span = 1) {
        auto* field = new FieldBox(labelledField(nullptr, label, editor, required));
        m_fields.insert(key, field);
        grid->addWidget(field->box, row, column, 1, span);
    };

    m_name = lineEdit(productName(m_record), u"请输入线路名称"_s);
    m_name->setMaxLength(100);
    place(u"name"_s, u"线路名称"_s, m_name, true, 0, 0, 2);

    m_type = new ui::SelectInput;
    QList<ui::SelectOption> typeOptions;
    for (const TourType& type : m_types)
        typeOptions.append({type.name, type.code});
    // The stored type may be a code or a name; either is matched to a known type's code. An
    // unknown stored value is added as its own option, so a record typed "X" keeps "X" selected
    // rather than losing it.
    const QString currentType = json::firstText(m_record, {u"tour_type"});
    QString typeCode;
    for (const TourType& type : m_types) {
        if (type.code == currentType || type.name == currentType)
            typeCode = type.code;
    }
    if (typeCode.isEmpty() && !currentType.isEmpty()) {
        typeOptions.append({currentType, currentType});
        typeCode = currentType;
    }
    m_type->setOptions(typeOptions);
    m_type->setPlaceholder(u"请选择线路类型"_s);
    m_type->setValue(typeCode);
    place(u"tour_type"_s, u"线路类型"_s, m_type, true, 1, 0);

    m_lineType = new ui::SelectInput;
    m_lineType->setOptions({{u"长线"_s, u"long"_s}, {u"短线"_s, u"short"_s}});
    m_lineType->setPlaceholder(u"请选择长短线"_s);
    m_lineType->setValue(lineTypeCode(json::firstText(m_record, {u"line_type"})));
    place(u"line_type"_s, u"长短线"_s, m_lineType, true, 1, 1);

    m_city = lineEdit(json::firstText(m_record, {u"departure_city"}), u"请输入出发城市"_s);
    place(u"departure_city"_s, u"出发城市"_s, m_city, true, 2, 0);
    m_destination = lineEdit(json::firstText(m_record, {u"destination"}), u"请输入目的地"_s);
    place(u"destination"_s, u"目的地"_s, m_destination, true, 2, 1);

    m_days = new QSpinBox;
    m_days->setRange(1, 60);
    // Out-of-range stored days are clamped into the spin range: 0 becomes 1 and 75 becomes 60.
    m_days->setValue(std::clamp(productDays(m_record), 1, 60));
    m_days->setSuffix(u" 天"_s);
    place(u"duration_days"_s, u"行程天数"_s, m_days, true, 3, 0);

    m_status = new ui::SelectInput;
    m_status->setOptions(
        {{u"草稿"_s, u"draft"_s}, {u"上架"_s, u"active"_s}, {u"下架"_s, u"inactive"_s}});
    // A new, empty record starts as active; an existing one keeps its stored status code.
    m_status->setValue(m_record.isEmpty() ? u"active"_s : productStatusCode(m_record));
    place(u"status"_s, u"状态"_s, m_status, true, 3, 1);

    m_owner = new ui::SelectInput;
    // The first option has an empty value and stands for no owner.
    QList<ui::SelectOption> owners{{u"无（不指定）"_s, QString()}};
    const QString ownerId = json::firstText(m_record, {u"leader_id"});
    // True from the start when no owner is stored, so no extra option is added for it.
    bool ownerListed = ownerId.isEmpty();
    for (const QJsonValue entry : m_employees) {
        const QJsonObject employee = entry.toObject();
        const QString status = json::firstText(employee, {u"status"});
        const QString id = json::firstText(employee, {u"employee_id", u"user_id", u"id"});
        const QString name = json::firstText(employee, {u"name", u"employee_name"});
        // Employees without an id or name, or marked 停用 or 离职, are not offered.
        if (id.isEmpty() || name.isEmpty() || status == u"停用" || status == u"离职")
            continue;
        owners.append({name, id});
        ownerListed = ownerListed || id == ownerId;
    }
    // A stored owner missing from the offered employees is added under the record's owner name so
    // the current value still shows.
    if (!ownerListed)
        owners.append({orDash(productOwnerName(m_record)), ownerId});
    m_owner->setOptions(owners);
    m_owner->setValue(ownerId);
    place(u"leader_id"_s, u"线路负责人"_s, m_owner, false, 4, 0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

void ProductRouteFormDialog::buildPrices(QVBoxLayout* page) {
    QWidget* header = nullptr;
    // The header widget comes back through the out-parameter so the add button can sit in it.
    QVBoxLayout* card = addCard(page, u"线路价格"_s, u"默认下单价格用于订单的默认售价"_s, &header);
    auto* add = makeButton(header, u"添加价格"_s);
    header->layout()->addWidget(add);
    connect(add, &QPushButton::clicked, this, &ProductRouteFormDialog::addPriceOption);
    m_priceLayout = new QVBoxLayout;
    m_priceLayout->setSpacing(10);
    card->addLayout(m_priceLayout);
    m_priceError = new QLabel(this);
    m_priceError->setObjectName(u"fieldError"_s);
    m_priceError->hide();
    card->addWidget(m_priceError);
    const bool hasOptions = !json::toArray(m_record.value(u"price_options"_s)).isEmpty();
    // A new record starts with one blank option, which becomes the default; an existing record
    // shows its stored options, possibly none.
    if (m_record.isEmpty()) {
        addPriceOption();
        return;
    }
    for (const PriceOption& option : readPriceOptions(m_record))
        addPriceRow(option);
    Q_UNUSED(hasOptions);
}

void ProductRouteFormDialog::addPriceRow(const PriceOption& option) {
    auto* row = new PriceRow;
    row->id = option.id;
    row->card = new QFrame;
    row->card->setObjectName(u"subCard"_s);
    auto* layout = new QGridLayout(row->card);
    layout->setContentsMargins(14, 10, 14, 12);
    layout->setHorizontalSpacing(12);
    row->heading = new QLabel(row->card);
    row->heading->setObjectName(u"groupTitle"_s);
    layout->addWidget(row->heading, 0, 0, 1, 3);
    row->isDefault = new QRadioButton(u"默认下单价格"_s, row->card);
    row->isDefault->setAccessibleName(u"默认下单价格"_s);
    row->isDefault->setChecked(option.isDefault);
    // Each radio sits in its own card, so Qt's automatic exclusivity is off and
    // setDefaultPriceOption unchecks the others instead.
    row->isDefault->setAutoExclusive(false);
    layout->addWidget(row->isDefault, 0, 3, Qt::AlignRight);
    row->remove = makeButton(row->card, u"删除价格"_s, u"text"_s);
    layout->addWidget(row->remove, 0, 4, Qt::AlignRight);
    row->description = lineEdit(option.description, u"例如 成人价"_s);
    row->price = lineEdit(moneyText(option.price), u"0.00"_s);
    row->settlement = lineEdit(moneyText(option.settlementPrice), u"0.00"_s);
    row->status = new ui::SelectInput;
    row->status->setOptions({{u"启用"_s, u"active"_s}, {u"停用"_s, u"inactive"_s}});
    row->status->setValue(option.status);
    const QList<std::pair<QString, QWidget*>> parts{{u"价格说明"_s, row->description},
                                                    {u"价格"_s, row->price},
                                                    {u"结算价"_s, row->settlement},
                                                    {u"状态"_s, row->status}};
    // The first three fields are marked required and the status is not; the status spans two
    // columns to fill the row.
    for (int i = 0; i < parts.size(); ++i) {
        const FieldBox box = labelledField(row->card, parts[i].first, parts[i].second, i < 3);
        layout->addWidget(box.box, 1, i, 1, i == 3 ? 2 : 1);
    }
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 1);
    m_priceLayout->addWidget(row->card);
    m_prices.append(row);
    // The index is looked up at click time because removing rows shifts the positions they had
    // when created.
    connect(row->isDefault, &QRadioButton::clicked, this,
            [this, row] { setDefaultPriceOption(int(m_prices.indexOf(row))); });
    connect(row->remove, &QPushButton::clicked, this,
            [this, row] { removePriceOption(int(m_prices.indexOf(row))); });
    renumber();
}

void ProductRouteFormDialog::addPriceOption() {
    PriceOption option;
    // With two rows present the new one is described as 价格 3; only a row added to an empty list is
    // made default.
    option.description = u"价格 %1"_s.arg(m_prices.size() + 1);
    option.isDefault = m_prices.isEmpty();
    addPriceRow(option);
}

void ProductRouteFormDialog::removePriceOption(int index) {
    // Ignores out-of-range indexes and never removes the last remaining option.
    if (index < 0 || index >= m_prices.size() || m_prices.size() <= 1)
        return;
    PriceRow* row = m_prices.takeAt(index);
    const bool wasDefault = row->isDefault->isChecked();
    // The card is deleted later because this runs from a click on its own delete button.
    row->card->deleteLater();
    delete row;
    // Removing the default passes it to the new first row: with three rows and the second as
    // default, removing the second makes the former first row default.
    if (wasDefault)
        setDefaultPriceOption(0);
    renumber();
}

// Checks only the row at index and unchecks all others; an index outside the list leaves every row
// unchecked.
void ProductRouteFormDialog::setDefaultPriceOption(int index) {
    for (int i = 0; i < m_prices.size(); ++i)
        m_prices[i]->isDefault->setChecked(i == index);
}

// Index of the first checked row, or -1 when none is checked.
int ProductRouteFormDialog::defaultPriceOption() const {
    for (int i = 0; i < m_prices.size(); ++i) {
        if (m_prices[i]->isDefault->isChecked())
            return i;
    }
    return -1;
}

void ProductRouteFormDialog::setPriceOption(int index, const QString& description,
                                            const QString& price, const QString& settlement) {
    // value() gives null for an index outside the list, so such calls do nothing.
    PriceRow* row = m_prices.value(index);
    if (!row)
        return;
    row->description->setText(description);
    row->price->setText(price);
    row->settlement->setText(settlement);
}

void ProductRouteFormDialog::buildCover(QVBoxLayout* page) {
    QVBoxLayout* card = addCard(page, u"封面图片"_s);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    m_coverPreview = new QLabel(this);
    m_coverPreview->setObjectName(u"coverPreview"_s);
    m_coverPreview->setFixedSize(160, 120);
    m_coverPreview->setAlignment(Qt::AlignCenter);
    row->addWidget(m_coverPreview);
    auto* side = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    auto* choose = makeButton(this, u"选择封面"_s);
    m_coverRemove = makeButton(this, u"移除封面"_s, u"text"_s);
    buttons->addWidget(choose);
    buttons->addWidget(m_coverRemove);
    buttons->addStretch(1);
    side->addLayout(buttons);
    m_coverHint = new QLabel(this);
    m_coverHint->setObjectName(u"hint"_s);
    m_coverHint->setWordWrap(true);
    side->addWidget(m_coverHint);
    side->addStretch(1);
    row->addLayout(side, 1);
    card->addLayout(row);
    // The stored cover address and file name are kept as strings; only a new upload replaces them
    // and the remove button clears both.
    m_cover = m_record.value(u"cover_image"_s).toString();
    m_coverName = m_record.value(u"cover_name"_s).toString();
    connect(choose, &QPushButton::clicked, this, &ProductRouteFormDialog::pickCover);
    connect(m_coverRemove, &QPushButton::clicked, this, [this] {
        m_cover.clear();
        m_coverName.clear();
        showCover();
    });
    showCover();
}

// A chosen or stored file name comes first; an editing form with a cover but no name gets a
// generic saved-cover text, and otherwise the format hint shows.
QString ProductRouteFormDialog::coverHint() const {
    if (!m_coverName.isEmpty())
        return m_coverName;
    if (isEditing() && !m_cover.isEmpty())
        return u"已保存本地封面"_s;
    return u"支持 JPG、PNG、GIF、WEBP、BMP，建议尺寸 800x600"_s;
}

void ProductRouteFormDialog::showCover() {
    m_coverHint->setText(coverHint());
    m_coverRemove->setVisible(!m_cover.isEmpty());
    m_coverPreview->setAccessibleName(QString());  // the text it shows is what is read
    m_coverPreview->setText(m_cover.isEmpty() ? u"暂无封面"_s : u"已选择封面"_s);
}

// The task chooseCoverFile returns is discarded; the checks and upload run by themselves after the
// file dialog closes.
void ProductRouteFormDialog::pickCover() {
    const QString path = QFileDialog::getOpenFileName(
        this, u"选择封面"_s, QString(),
        u"图片 (*.jpg *.jpeg *.jpe *.jfif *.png *.gif *.webp *.bmp)"_s);
    if (!path.isEmpty())
        chooseCoverFile(path);
}

// Checks run from cheapest to dearest: name suffix and MIME type (SVG is refused even with an
// allowed suffix), size, opening, then decoding the bytes as an image. Each failure ends with a
// toast and no upload.
QCoro::Task<void> ProductRouteFormDialog::chooseCoverFile(QString path) {
    const QFileInfo info(path);
    static const QMimeDatabase mimeTypes;
    const QString mime = mimeTypes.mimeTypeForFile(info).name();
    if (!isPictureName(info.fileName()) || mime.contains(u"svg"_s)) {
        ui::toastWarning(this, u"仅支持 JPG、PNG、GIF、WEBP、BMP 图片"_s);
        co_return;
    }
    if (info.size() > kMaxCoverBytes) {
        ui::toastWarning(this, u"封面图片不能超过 5MB"_s);
        co_return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::toastError(this, u"图片读取失败"_s);
        co_return;
    }
    const QByteArray content = file.readAll();
    if (QImage::fromData(content).isNull()) {
        ui::toastError(this, u"图片读取失败"_s);
        co_return;
    }
    QPointer<ProductRouteFormDialog> self(this);
    // The busy flag makes the save button show the upload label and makes save() refuse until the
    // upload ends.
    m_coverBusy = true;
    updateSaveButton();
    m_coverPreview->setText(u"上传中..."_s);
    QStringList urls;
    QString failure;
    try {
        auto awaited =
            co_await m_actions.uploadAsset(AssetKind::Image, info.fileName(), mime, content);
        urls = std::move(awaited);
    } catch (const core::ApiRequestError& error) {
        failure = error.message().isEmpty() ? u"封面上传失败"_s : error.message();
    }
    // If the form was destroyed during the upload, nothing more is touched.
    if (!self)
        co_return;
    m_coverBusy = false;
    updateSaveButton();
    // An upload that succeeds without an address counts as a failure; showCover puts back the
    // preview text for the previous cover.
    if (!failure.isEmpty() || urls.isEmpty()) {
        ui::toastError(this, failure.isEmpty() ? u"图片上传成功，但未返回可用地址"_s : failure);
        showCover();
        co_return;
    }
    // Only the first returned address is kept.
    m_cover = urls.first();
    m_coverName = info.fileName();
    showCover();
    // The preview is drawn from the local bytes, scaled into the 160 × 120 label with its aspect
    // ratio kept.
    QPixmap preview;
    preview.loadFromData(content);
    m_coverPreview->setPixmap(
        preview.scaled(m_coverPreview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_coverPreview->setAccessibleName(u"封面预览：%1"_s.arg(m_coverName));
}

// placeholder holds a %1 filled with the new row's position, and dropping its first three
// characters gives the accessible names: for the second row, "请输入行程概况 %1" yields "行程概况 2". These
// numbers are fixed at creation and are not renumbered after a removal.
void ProductRouteFormDialog::addLine(QList<LineRow*>& rows, QVBoxLayout* into,
                                     const QString& placeholder, const QString& text) {
    auto* row = new LineRow;
    row->row = new QWidget;
    auto* layout = new QHBoxLayout(row->row);
    layout->setContentsMargins(0, 0, 0, 0);
    row->edit = lineEdit(text, placeholder.arg(rows.size() + 1));
    row->edit->setAccessibleName(placeholder.arg(rows.size() + 1).mid(3));
    auto* remove = makeButton(row->row, u"删除"_s, u"text"_s);
    remove->setAccessibleName(u"删除"_s + placeholder.arg(rows.size() + 1).mid(3));
    layout->addWidget(row->edit, 1);
    layout->addWidget(remove);
    into->addWidget(row->row);
    rows.append(row);
    // The lambda captures the member list by pointer, so a removal edits the form's own list.
    QList<LineRow*>* list = &rows;
    connect(remove, &QPushButton::clicked, this, [list, row] {
        // The last remaining line is only cleared, so each list keeps at least one edit.
        if (list->size() <= 1) {
            row->edit->clear();
            return;
        }
        list->removeOne(row);
        row->row->deleteLater();
        delete row;
    });
}

void ProductRouteFormDialog::buildLines(QVBoxLayout* page) {
    // Binds the list, layout and error label by reference so one builder fills either the overview
    // or the highlight members.
    const auto build = [this, page](const QString& title, const QString& addText,
                                    const QString& placeholder, const QString& key,
                                    QList<LineRow*>& rows, QVBoxLayout*& layout, QLabel*& error) {
        QWidget* header = nullptr;
        QVBoxLayout* card = addCard(page, title, {}, &header);
        auto* add = makeButton(header, addText);
        header->layout()->addWidget(add);
        layout = new QVBoxLayout;
        layout->setSpacing(8);
        card->addLayout(layout);
        error = new QLabel(this);
        error->setObjectName(u"fieldError"_s);
        error->hide();
        card->addWidget(error);
        QStringList items = readItemLines(m_record.value(key));
        // A record without lines still gets one empty edit to type into.
        if (items.isEmpty())
            items.append(QString());
        for (const QString& item : items)
            addLine(rows, layout, placeholder, item);
        QVBoxLayout* target = layout;
        QList<LineRow*>* list = &rows;
        connect(add, &QPushButton::clicked, this,
                [this, list, target, placeholder] { addLine(*list, target, placeholder, {}); });
    };
    build(u"行程概况"_s, u"添加概况"_s, u"请输入行程概况 %1"_s, u"overview"_s, m_overview,
          m_overviewLayout, m_overviewError);
    build(u"行程亮点"_s, u"添加亮点"_s, u"请输入行程亮点 %1"_s, u"highlights"_s, m_highlights,
          m_highlightLayout, m_highlightError);
}

void ProductRouteFormDialog::buildTexts(QVBoxLayout* page) {
    QVBoxLayout* card = addCard(page, u"费用与须知"_s);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    m_includes = textArea(json::firstText(m_record, {u"includes"}));
    m_excludes = textArea(json::firstText(m_record, {u"excludes"}));
    // Notes fall back to the notice key, as the detail page reads them.
    m_notes = textArea(json::firstText(m_record, {u"notes", u"notice"}));
    grid->addWidget(labelledField(nullptr, u"费用包含"_s, m_includes).box, 0, 0);
    grid->addWidget(labelledField(nullptr, u"费用不含"_s, m_excludes).box, 0, 1);
    grid->addWidget(labelledField(nullptr, u"预订须知"_s, m_notes).box, 1, 0, 1, 2);
    card->addLayout(grid);
}

void ProductRouteFormDialog::buildItinerary(QVBoxLayout* page) {
    QWidget* header = nullptr;
    QVBoxLayout* card = addCard(page, u"详细行程"_s, {}, &header);
    auto* add = makeButton(header, u"添加行程天数"_s);
    header->layout()->addWidget(add);
    connect(add, &QPushButton::clicked, this, &ProductRouteFormDialog::addItineraryDay);
    // Created before the rows so renumber can show or hide it as days are added and removed.
    m_noDays = new QLabel(u"暂无详细行程"_s, this);
    m_noDays->setObjectName(u"hint"_s);
    card->addWidget(m_noDays);
    m_dayLayout = new QVBoxLayout;
    m_dayLayout->setSpacing(10);
    card->addLayout(m_dayLayout);
    for (const ItineraryDay& day : readItinerary(m_record.value(u"itineraries"_s)))
        addDayRow(day);
    renumber();
}

void ProductRouteFormDialog::addItineraryDay() {
    addDayRow(ItineraryDay());
}

void ProductRouteFormDialog::addDayRow(const ItineraryDay& day) {
    auto* row = new DayRow;
    row->id = day.id;
    row->card = new QFrame;
    row->card->setObjectName(u"subCard"_s);
    auto* layout = new QGridLayout(row->card);
    layout->setContentsMargins(14, 10, 14, 12);
    layout->setHorizontalSpacing(12);
    row->heading = new QLabel(row->card);
    row->heading->setObjectName(u"groupTitle"_s);
    layout->addWidget(row->heading, 0, 0, 1, 3);
    auto* remove = makeButton(row->card, u"删除该天"_s, u"text"_s);
    layout->addWidget(remove, 0, 3, Qt::AlignRight);
    row->title = lineEdit(day.title, u"例如 杭州—昆明"_s);
    row->transportation = lineEdit(day.transportation);
    row->accommodation = lineEdit(day.accommodation);
    row->meals = lineEdit(day.meals);
    row->attractions = lineEdit(day.attractions);
    layout->addWidget(labelledField(row->card, u"行程标题"_s, row->title).box, 1, 0, 1, 2);
    layout->addWidget(labelledField(row->card, u"交通"_s, row->transportation).box, 1, 2);
    layout->addWidget(labelledField(row->card, u"住宿"_s, row->accommodation).box, 1, 3);
    layout->addWidget(labelledField(row->card, u"餐饮"_s, row->meals).box, 2, 0, 1, 2);
    layout->addWidget(labelledField(row->card, u"游览景点"_s, row->attractions).box, 2, 2, 1, 2);
    row->description = new ui::RichTextEditor;
    ui::RichTextEditorTexts texts;
    texts.placeholder = u"请输入当天的行程描述，可插入图片"_s;
    row->description->setTexts(texts);
    // Each day's editor uploads pictures through the same actions as the main description.
    row->description->setUploader(richTextUploader(m_actions));
    row->description->surface()->setMinimumHeight(120);
    row->description->setHtml(day.description);
    layout->addWidget(labelledField(row->card, u"行程描述"_s, row->description).box, 3, 0, 1, 4);
    for (int c = 0; c < 4; ++c)
        layout->setColumnStretch(c, 1);
    m_dayLayout->addWidget(row->card);
    m_days_.append(row);
    // All rich-text editors write the same m_descriptionBusy flag, and each change refreshes the
    // save button.
    connect(row->description, &ui::RichTextEditor::busyChanged, this, [this](bool busy) {
        m_descriptionBusy = busy;
        updateSaveButton();
    });
    // Days have no minimum; removing the last one brings back the empty hint through renumber.
    connect(remove, &QPushButton::clicked, this, [this, row] {
        m_days_.removeOne(row);
        row->card->deleteLater();
        delete row;
        renumber();
    });
    renumber();
}

void ProductRouteFormDialog::buildDescription(QVBoxLayout* page) {
    QVBoxLayout* card = addCard(page, u"线路描述"_s);
    m_description = new ui::RichTextEditor(this);
    m_description->setUploader(richTextUploader(m_actions));
    m_description->setHtml(m_record.value(u"description"_s).toString());
    m_description->setAccessibleName(u"线路描述"_s);
    m_description->surface()->setMinimumHeight(260);
    card->addWidget(m_description);
    connect(m_description, &ui::RichTextEditor::busyChanged, this, [this](bool busy) {
        m_descriptionBusy = busy;
        updateSaveButton();
    });
}

void ProductRouteFormDialog::buildPackages(QVBoxLayout* page) {
    QWidget* header = nullptr;
    QVBoxLayout* card = addCard(page, u"自选包"_s, {}, &header);
    auto* add = makeButton(header, u"添加自选包"_s);
    header->layout()->addWidget(add);
    connect(add, &QPushButton::clicked, this, &ProductRouteFormDialog::addPackage);
    m_noPackages = new QLabel(u"暂无自选包"_s, this);
    m_noPackages->setObjectName(u"hint"_s);
    card->addWidget(m_noPackages);
    m_packageLayout = new QVBoxLayout;
    m_packageLayout->setSpacing(10);
    card->addLayout(m_packageLayout);
    m_packageError = new QLabel(this);
    m_packageError->setObjectName(u"fieldError"_s);
    m_packageError->hide();
    card->addWidget(m_packageError);
    for (const OptionalPackage& package : readPackages(m_record.value(u"optional_fee_packages"_s)))
        addPackageRow(package);
    renumber();
}

void ProductRouteFormDialog::addPackage() {
    addPackageRow(OptionalPackage());
}

void ProductRouteFormDialog::addPackageRow(const OptionalPackage& package) {
    auto* row = new PackageRow;
    row->id = package.id;
    row->card = new QFrame;
    row->card->setObjectName(u"subCard"_s);
    auto* layout = new QGridLayout(row->card);
    layout->setContentsMargins(14, 10, 14, 12);
    layout->setHorizontalSpacing(12);
    row->heading = new QLabel(row->card);
    row->heading->setObjectName(u"groupTitle"_s);
    layout->addWidget(row->heading, 0, 0, 1, 2);
    auto* remove = makeButton(row->card, u"删除自选包"_s, u"text"_s);
    layout->addWidget(remove, 0, 2, Qt::AlignRight);
    row->name = lineEdit(package.name);
    // A blank new package (no name, zero amounts) starts with empty amount fields that show the
    // 0.00 placeholder instead of a filled-in zero.
    row->price = lineEdit(
        package.name.isEmpty() && package.price == 0 ? QString() : moneyText(package.price),
        u"0.00"_s);
    row->settlement = lineEdit(package.name.isEmpty() && package.settlementPrice == 0
                                   ? QString()
                                   : moneyText(package.settlementPrice),
                               u"0.00"_s);
    row->content = lineEdit(package.content);
    layout->addWidget(labelledField(row->card, u"名称"_s, row->name, true).box, 1, 0);
    layout->addWidget(labelledField(row->card, u"价格"_s, row->price, true).box, 1, 1);
    layout->addWidget(labelledField(row->card, u"结算价"_s, row->settlement, true).box, 1, 2);
    layout->addWidget(labelledField(row->card, u"内容说明"_s, row->content).box, 2, 0, 1, 3);
    m_packageLayout->addWidget(row->card);
    m_packages.append(row);
    connect(remove, &QPushButton::clicked, this, [this, row] {
        m_packages.removeOne(row);
        row->card->deleteLater();
        delete row;
        renumber();
    });
    renumber();
}

void ProductRouteFormDialog::setPackage(int index, const QString& name, const QString& price,
                                        const QString& settlement) {
    // Out-of-range indexes are ignored, as in setPriceOption.
    PackageRow* row = m_packages.value(index);
    if (!row)
        return;
    row->name->setText(name);
    row->price->setText(price);
    row->settlement->setText(settlement);
}

// Headings follow current positions, so after removing 价格 2 of three the former third row becomes
// 价格 2. The price delete buttons stay disabled while only one option remains.
void ProductRouteFormDialog::renumber() {
    for (int i = 0; i < m_prices.size(); ++i) {
        m_prices[i]->heading->setText(u"价格 %1"_s.arg(i + 1));
        m_prices[i]->remove->setEnabled(m_prices.size() > 1);
    }
    for (int i = 0; i < m_days_.size(); ++i)
        m_days_[i]->heading->setText(u"第 "_s + QString::number(i + 1) + u" 天"_s);
    for (int i = 0; i < m_packages.size(); ++i)
        m_packages[i]->heading->setText(u"自选包 %1"_s.arg(i + 1));
    // The hint labels are checked first because renumber runs from addPriceRow during buildPrices,
    // before buildItinerary and buildPackages create them.
    if (m_noDays)
        m_noDays->setVisible(m_days_.isEmpty());
    if (m_noPackages)
        m_noPackages->setVisible(m_packages.isEmpty());
}

// Sets one field by its record key; overview and highlights set only their first line, and unknown
// keys are ignored.
void ProductRouteFormDialog::setValue(const QString& key, const QString& value) {
    if (key == u"name")
        m_name->setText(value);
    else if (key == u"tour_type")
        m_type->setValue(value);
    else if (key == u"line_type")
        m_lineType->setValue(value);
    else if (key == u"departure_city")
        m_city->setText(value);
    else if (key == u"destination")
        m_destination->setText(value);
    else if (key == u"duration_days")
        m_days->setValue(value.toInt());
    else if (key == u"status")
        m_status->setValue(value);
    else if (key == u"leader_id")
        m_owner->setValue(value);
    else if (key == u"overview" && !m_overview.isEmpty())
        m_overview.first()->edit->setText(value);
    else if (key == u"highlights" && !m_highlights.isEmpty())
        m_highlights.first()->edit->setText(value);
    else if (key == u"description")
        m_description->setHtml(value);
}

// Returns the label of the selected owner option, or 未指定 when nothing is selected or the value
// matches no option.
QString ProductRouteFormDialog::selectedOwnerName() const {
    if (m_owner->value().isEmpty())
        return u"未指定"_s;
    for (const ui::SelectOption& option : m_owner->options()) {
        if (option.value == m_owner->value())
            return option.label;
    }
    return u"未指定"_s;
}

// Collects every problem at once, keyed like the fields and groups, so showErrors can mark them
// all in one pass; an empty hash means the form can be saved.
QHash<QString, QString> ProductRouteFormDialog::validate() const {
    QHash<QString, QString> errors;
    if (m_name->text().trimmed().isEmpty())
        errors.insert(u"name"_s, u"请输入线路名称"_s);
    if (m_type->value().isEmpty())
        errors.insert(u"tour_type"_s, u"请选择线路类型"_s);
    if (m_lineType->value().isEmpty())
        errors.insert(u"line_type"_s, u"请选择长短线"_s);
    if (m_city->text().trimmed().isEmpty())
        errors.insert(u"departure_city"_s, u"请输入出发城市"_s);
    if (m_destination->text().trimmed().isEmpty())
        errors.insert(u"destination"_s, u"请输入目的地"_s);
    if (m_days->value() < 1 || m_days->value() > 60)
        errors.insert(u"duration_days"_s, u"行程天数需为正整数"_s);
    if (m_status->value().isEmpty())
        errors.insert(u"status"_s, u"请选择状态"_s);
    // Prices need at least one row and every row complete: a nonblank description, plus a price
    // and settlement that moneyOf accepts. One bad row fails the whole group.
    bool pricesComplete = !m_prices.isEmpty();
    for (const PriceRow* row : m_prices) {
        if (row->description->text().trimmed().isEmpty() || !moneyOf(row->price->text()) ||
            !moneyOf(row->settlement->text()))
            pricesComplete = false;
    }
    if (!pricesComplete)
        errors.insert(u"price_options"_s, u"请至少填写一组价格说明、价格和正确的结算价"_s);
    else if (defaultPriceOption() < 0)
        errors.insert(u"price_options"_s, u"请选择默认下单价格"_s);
    const auto filled = [](const QList<LineRow*>& rows) {
        return std::any_of(rows.begin(), rows.end(), [](const LineRow* row) {
            return !row->edit->text().trimmed().isEmpty();
        });
    };
    if (!filled(m_overview))
        errors.insert(u"overview"_s, u"请至少填写一条行程概况"_s);
    if (!filled(m_highlights))
        errors.insert(u"highlights"_s, u"请至少填写一条行程亮点"_s);
    // Packages are optional, but each row present must be complete; the first bad row records the
    // error and stops the loop.
    for (const PackageRow* row : m_packages) {
        if (row->name->text().trimmed().isEmpty() || !moneyOf(row->price->text()) ||
            !moneyOf(row->settlement->text())) {
            errors.insert(u"optional_fee_packages"_s, u"自选包需填写名称和正确的价格/结算价"_s);
            break;
        }
    }
    return errors;
}

// Field boxes are looked up first, then the four group labels; a hidden label yields an empty
// string.
QString ProductRouteFormDialog::fieldError(const QString& key) const {
    if (const FieldBox* field = m_fields.value(key))
        return field->error->isVisible() ? field->error->text() : QString();
    const QLabel* label = key == u"price_options"           ? m_priceError
                          : key == u"overview"              ? m_overviewError
                          : key == u"highlights"            ? m_highlightError
                          : key == u"optional_fee_packages" ? m_packageError
                                                            : nullptr;
    return label && !label->isHidden() ? label->text() : QString();
}

void ProductRouteFormDialog::showErrors(const QHash<QString, QString>& errors) {
    // Every field is set, so fields without an entry in the hash are cleared.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        showFieldError(**it, errors.value(it.key()));
    const QList<std::pair<QString, QLabel*>> groups{{u"price_options"_s, m_priceError},
                                                    {u"overview"_s, m_overviewError},
                                                    {u"highlights"_s, m_highlightError},
                                                    {u"optional_fee_packages"_s, m_packageError}};
    for (const auto& [key, label] : groups) {
        label->setText(errors.value(key));
        label->setVisible(errors.contains(key));
    }
}

// Starts from the loaded record so keys the form does not edit are sent back unchanged.
QJsonObject ProductRouteFormDialog::collectRecord() const {
    QJsonObject record = m_record;
    const QString name = m_name->text().trimmed();
    const QString status = m_status->value();
    QString typeName = m_type->value();
    // Stores the type's name rather than its code; a code matching no type is stored as it is.
    for (const TourType& type : m_types) {
        if (type.code == m_type->value())
            typeName = type.name;
    }
    const QString lineLabel = lineTypeLabel(m_lineType->value());
    QJsonArray options;
    double defaultPrice = 0;
    double defaultSettlement = 0;
    // Sort follows row order from 1. The default row's amounts become the product-level price:
    // rows at 100/80 and 60/50 with the second as default give price 60 and settlement 50; with no
    // default both stay 0.
    for (int i = 0; i < m_prices.size(); ++i) {
        const PriceRow* row = m_prices[i];
        PriceOption option;
        option.id = row->id;
        option.description = row->description->text().trimmed();
        option.price = moneyOf(row->price->text()).value_or(0);
        option.settlementPrice = moneyOf(row->settlement->text()).value_or(0);
        option.isDefault = row->isDefault->isChecked();
        // An option without a status is saved as active.
        option.status = row->status->value().isEmpty() ? u"active"_s : row->status->value();
        option.sort = i + 1;
        if (option.isDefault) {
            defaultPrice = option.price;
            defaultSettlement = option.settlementPrice;
        }
        options.append(option.toJson());
    }
    QJsonArray days;
    for (int i = 0; i < m_days_.size(); ++i) {
        const DayRow* row = m_days_[i];
        ItineraryDay day;
        day.id = row->id;
        // Day numbers come from position, so removing a day renumbers the ones after it.
        day.dayNumber = i + 1;
        day.title = row->title->text().trimmed();
        day.transportation = row->transportation->text().trimmed();
        day.accommodation = row->accommodation->text().trimmed();
        day.meals = row->meals->text().trimmed();
        day.attractions = row->attractions->text().trimmed();
        day.description = row->description->html();
        days.append(day.toJson());
    }
    QJsonArray packages;
    for (const PackageRow* row : m_packages) {
        // Packages without a name are left out of the saved list.
        if (row->name->text().trimmed().isEmpty())
            continue;
        OptionalPackage package;
        package.id = row->id;
        package.name = row->name->text().trimmed();
        package.content = row->content->text().trimmed();
        package.price = moneyOf(row->price->text()).value_or(0);
        package.settlementPrice = moneyOf(row->settlement->text()).value_or(0);
        packages.append(package.toJson());
    }
    // Trims each line, skips blank ones and joins the rest with newlines into one string.
    const auto joined = [](const QList<LineRow*>& rows) {
        QStringList lines;
        for (const LineRow* row : rows) {
            if (!row->edit->text().trimmed().isEmpty())
                lines.append(row->edit->text().trimmed());
        }
        return lines.join(u'\n');
    };
    // Id, name, status and price are each written under several keys with the same value;
    // product_status carries the status label instead of the code.
    record.insert(u"id"_s, m_productId);
    record.insert(u"product_id"_s, m_productId);
    record.insert(u"name"_s, name);
    record.insert(u"product_name"_s, name);
    record.insert(u"title"_s, name);
    record.insert(u"product_status_code"_s, status);
    record.insert(u"status"_s, status);
    record.insert(u"product_status"_s, productStatusLabel(status));
    // Tags carry the type name and the line label, in that order.
    record.insert(u"tags"_s, QJsonArray{typeName, lineLabel});
    record.insert(u"adult_price"_s, defaultPrice);
    record.insert(u"price"_s, defaultPrice);
    record.insert(u"amount"_s, defaultPrice);
    record.insert(u"settlement_price"_s, defaultSettlement);
    record.insert(u"tour_type"_s, typeName);
    record.insert(u"line_type"_s, lineLabel);
    record.insert(u"departure_city"_s, m_city->text().trimmed());
    record.insert(u"destination"_s, m_destination->text().trimmed());
    record.insert(u"duration_days"_s, m_days->value());
    record.insert(u"duration"_s, m_days->value());
    record.insert(u"leader_id"_s, m_owner->value());
    record.insert(u"leader_name"_s, selectedOwnerName());
    record.insert(u"cover_image"_s, m_cover);
    record.insert(u"cover_name"_s, m_coverName);
    record.insert(u"overview"_s, joined(m_overview));
    record.insert(u"highlights"_s, joined(m_highlights));
    record.insert(u"includes"_s, m_includes->toPlainText().trimmed());
    record.insert(u"excludes"_s, m_excludes->toPlainText().trimmed());
    record.insert(u"notes"_s, m_notes->toPlainText().trimmed());
    record.insert(u"description"_s, m_description->html());
    // The share view count is copied from the loaded record; the form never changes it.
    record.insert(u"share_view_count"_s,
                  json::firstNumber(m_record, {u"share_view_count"}).value_or(0));
    record.insert(u"price_options"_s, options);
    record.insert(u"itineraries"_s, days);
    record.insert(u"optional_fee_packages"_s, packages);
    return record;
}

// An upload in progress takes the label before saving does. The button stays enabled during
// uploads, so a click still reaches save() and its warning; it is disabled only while saving.
void ProductRouteFormDialog::updateSaveButton() {
    const bool busy = m_descriptionBusy || m_coverBusy;
    m_save->setText(busy          ? u"素材上传中..."_s
                    : m_saving    ? u"保存中..."_s
                    : isEditing() ? u"保存修改"_s
                                  : u"创建线路"_s);
    m_save->setAccessibleName(m_save->text());
    m_save->setEnabled(!m_saving);
}

// Refuses a second save while one is running and any save during uploads, then validates and shows
// errors before anything is sent.
QCoro::Task<void> ProductRouteFormDialog::save() {
    if (m_saving)
        co_return;
    if (m_descriptionBusy || m_coverBusy) {
        ui::toastWarning(this, u"线路描述素材上传中，请稍候保存"_s);
        co_return;
    }
    const QHash<QString, QString> errors = validate();
    showErrors(errors);
    if (!errors.isEmpty()) {
        ui::toastWarning(this, u"请先补齐新增旅游线路的必填信息"_s);
        co_return;
    }
    QPointer<ProductRouteFormDialog> self(this);
    m_saving = true;
    updateSaveButton();
    ProductSaveResult result;
    QString failure;
    try {
        // Initialised, not assigned: GCC 12 loses an awaited aggregate assigned to a variable.
        ProductSaveResult saved = co_await m_actions.saveProduct(collectRecord(), m_productId);
        result = std::move(saved);
    } catch (const core::ApiRequestError& error) {
        // A blank message falls back to a generic save-failure text.
        failure = error.message().trimmed().isEmpty() ? u"保存线路失败"_s : error.message();
    }
    // If the form was destroyed during the request, nothing more is touched.
    if (!self)
        co_return;
    m_saving = false;
    updateSaveButton();
    if (!failure.isEmpty()) {
        ui::toastError(this, failure);
        co_return;
    }
    // The saved product and message go out through saved; closing the form is left to listeners.
    ui::toastSuccess(this, result.message);
    Q_EMIT saved(result.product, result.message);
}

}  // namespace xianyue::tours::views
