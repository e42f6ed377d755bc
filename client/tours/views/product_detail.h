#pragma once

#include "client/ui/rich_text_editor.h"

#include "client/tours/product_record.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>

class QPushButton;

namespace xianyue::tours::views {

// What the detail may offer besides reading.
struct ProductDetailOptions {
    int departuresCount = 0;
    bool canOpenBaseCost = false;
    // Loads a picture through the window's request layer (its address rule, no token).
    ui::RichTextPictureFetch fetchPicture;
};

// The product detail ("旅游线路详情"): cover, name, id · type · line, status, the facts, price
// options, overview and highlights, costs and notes, the itinerary, packages and the cleaned
// description with its pictures. Pictures open in the kit's picture viewer.
class TourProductDetailDialog : public QWidget {
    Q_OBJECT

public:
    TourProductDetailDialog(QJsonObject product, QList<TourType> tourTypes,
                            ProductDetailOptions options, QWidget* parent = nullptr);

    // The description as it is shown (cleaned), and the pictures the viewer pages through.
    QString shownDescription() const { return m_description; }
    QStringList pictures() const { return m_pictures; }
    QPushButton* baseCostButton() const { return m_baseCost; }

Q_SIGNALS:
    void baseCostRequested();
    void closeRequested();

private:
    QString m_description;
    QStringList m_pictures;
    QPushButton* m_baseCost = nullptr;
    ui::RichTextPictureFetch m_fetchPicture;
};

// The addresses of the pictures in cleaned rich text, in order.
QStringList richTextPictures(const QString& cleanedHtml);

}  // namespace xianyue::tours::views
