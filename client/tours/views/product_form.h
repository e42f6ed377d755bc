#pragma once

#include "client/tours/product_record.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "client/ui/rich_text_editor.h"

#include <QCoro/QCoroTask>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace xianyue::ui {
class RichTextEditor;
struct RichTextUploadResult;
class SelectInput;
class TextArea;
}  // namespace xianyue::ui

namespace xianyue::tours {
class ProductActions;
}

namespace xianyue::tours::views {

struct FieldBox;

// The product form ("新增旅游线路" / "编辑旅游线路"): basics, price options, owner, cover, overview
// and highlight lines, cost texts, the day-by-day itinerary with rich-text descriptions, the
// description editor and the optional packages. It checks every field at once, saves through its
// ProductActions (the store in a page, the main window in a product window) and reports the
// saved product. Pictures (the cover, description pictures, PDFs) are uploaded the same way and
// kept as the addresses the service returned.
class ProductRouteFormDialog : public QWidget {
    Q_OBJECT

public:
    ProductRouteFormDialog(QJsonObject record, QList<TourType> tourTypes, QJsonArray employees,
                           ProductActions& actions, QWidget* parent = nullptr);
    ~ProductRouteFormDialog() override;

    bool isEditing() const { return !m_productId.isEmpty(); }
    QString title() const;

    // The record the form would save, and the errors of its fields (key → message).
    QJsonObject collectRecord() const;
    QHash<QString, QString> validate() const;

    // What a save does: checks, then saves through the actions.
    QCoro::Task<void> save();

    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    ui::RichTextEditor* descriptionEditor() const { return m_description; }
    QString fieldError(const QString& key) const;

    // Parts the tests drive.
    void addPriceOption();
    void removePriceOption(int index);
    void setDefaultPriceOption(int index);
    int priceOptionCount() const { return int(m_prices.size()); }
    int defaultPriceOption() const;
    void addPackage();
    void addItineraryDay();
    void setValue(const QString& key, const QString& value);
    void setPriceOption(int index, const QString& description, const QString& price,
                        const QString& settlement);
    void setPackage(int index, const QString& name, const QString& price, const QString& settlement);
    // Chooses a cover file: checks it and uploads it; the address becomes the cover.
    QCoro::Task<void> chooseCoverFile(QString path);
    QString coverImage() const { return m_cover; }
    QString coverHint() const;

Q_SIGNALS:
    void saved(const QJsonObject& product, const QString& message);
    void closeRequested();

private:
    struct PriceRow;
    struct DayRow;
    struct PackageRow;
    struct LineRow;

    void buildBasics(QVBoxLayout* page);
    void buildPrices(QVBoxLayout* page);
    void buildCover(QVBoxLayout* page);
    void buildLines(QVBoxLayout* page);
    void buildTexts(QVBoxLayout* page);
    void buildItinerary(QVBoxLayout* page);
    void buildDescription(QVBoxLayout* page);
    void buildPackages(QVBoxLayout* page);
    void addLine(QList<LineRow*>& rows, QVBoxLayout* into, const QString& placeholder,
                 const QString& text);
    void addPriceRow(const PriceOption& option);
    void addDayRow(const ItineraryDay& day);
    void addPackageRow(const OptionalPackage& package);
    void renumber();
    void updateSaveButton();
    void showErrors(const QHash<QString, QString>& errors);
    void pickCover();
    void showCover();
    QString selectedOwnerName() const;

    QJsonObject m_record;
    QString m_productId;
    QList<TourType> m_types;
    QJsonArray m_employees;
    ProductActions& m_actions;
    bool m_saving = false;
    bool m_descriptionBusy = false;
    bool m_coverBusy = false;

    QHash<QString, FieldBox*> m_fields;
    QLineEdit* m_name = nullptr;
    ui::SelectInput* m_type = nullptr;
    ui::SelectInput* m_lineType = nullptr;
    QLineEdit* m_city = nullptr;
    QLineEdit* m_destination = nullptr;
    QSpinBox* m_days = nullptr;
    ui::SelectInput* m_status = nullptr;
    ui::SelectInput* m_owner = nullptr;
    QVBoxLayout* m_priceLayout = nullptr;
    QList<PriceRow*> m_prices;
    QLabel* m_priceError = nullptr;
    QString m_cover;
    QString m_coverName;
    QLabel* m_coverPreview = nullptr;
    QLabel* m_coverHint = nullptr;
    QPushButton* m_coverRemove = nullptr;
    QVBoxLayout* m_overviewLayout = nullptr;
    QVBoxLayout* m_highlightLayout = nullptr;
    QList<LineRow*> m_overview;
    QList<LineRow*> m_highlights;
    QLabel* m_overviewError = nullptr;
    QLabel* m_highlightError = nullptr;
    ui::TextArea* m_includes = nullptr;
    ui::TextArea* m_excludes = nullptr;
    ui::TextArea* m_notes = nullptr;
    QVBoxLayout* m_dayLayout = nullptr;
    QList<DayRow*> m_days_;
    QLabel* m_noDays = nullptr;
    ui::RichTextEditor* m_description = nullptr;
    QVBoxLayout* m_packageLayout = nullptr;
    QList<PackageRow*> m_packages;
    QLabel* m_noPackages = nullptr;
    QLabel* m_packageError = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The uploader of a rich-text editor in a tour form: the picture or PDF goes through the
// actions; a failure comes back as the text to show.
ui::RichTextUploader richTextUploader(ProductActions& actions);

}  // namespace xianyue::tours::views
