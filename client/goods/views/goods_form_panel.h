#pragma once

#include "client/goods/views/goods_panel_input.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace xianyue::ui {
class MultiSelectInput;
class SelectInput;
class TextArea;
struct ConfirmOptions;
}  // namespace xianyue::ui

namespace xianyue::goods {

class GoodsPublicationChecklist;

// The goods form ("编辑商品"): loads the goods, shows the publication checklist and saves in
// order: checks, the status confirmation, the category, the data, then the status.
class GoodsFormPanel : public QWidget {
    Q_OBJECT

public:
    GoodsFormPanel(GoodsGateway& gateway, GoodsPanelInput input, QWidget* parent = nullptr);
    ~GoodsFormPanel() override;

    void load();
    // Runs the save sequence (what "保存" does).
    void save();
    bool isSaving() const { return m_saving; }

    QLineEdit* nameEdit() const { return m_name; }
    ui::SelectInput* categoryInput() const { return m_category; }
    ui::SelectInput* saleModeInput() const { return m_saleMode; }
    ui::SelectInput* statusInput() const { return m_status; }
    QLineEdit* salePriceEdit() const { return m_salePrice; }
    QLineEdit* pointsEdit() const { return m_points; }
    QLineEdit* minCashEdit() const { return m_minCash; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    GoodsPublicationChecklist* checklist() const { return m_checklist; }
    const QList<Category>& categories() const { return m_input.categories; }

    // The goods body sent by PUT goods/{id} (without the resolved category).
    QJsonObject body(const QString& categoryId) const;

Q_SIGNALS:
    void loaded();
    // Saved; the lists of `scope` are to be read again.
    void saved(const QString& scope);
    void categoriesChanged();
    void cancelled();
    // A message for the user (success, or a failure to keep the form open with).
    void saveFailed(const QString& message);

private:
    void build();
    void fill(const QJsonObject& goods);
    void onSaleModeChanged(const QString& mode);
    void refreshChecklist();
    void refreshSuppliers();
    QCoro::Task<void> runLoad();
    QCoro::Task<void> runSave();
    QCoro::Task<bool> confirm(ui::ConfirmOptions options);
    SaleData saleData() const;

    GoodsGateway& m_gateway;
    GoodsPanelInput m_input;
    QString m_loadedStatus;
    bool m_saving = false;
    quint64 m_loads = 0;

    GoodsPublicationChecklist* m_checklist = nullptr;
    QLineEdit* m_name = nullptr;
    ui::SelectInput* m_type = nullptr;
    ui::SelectInput* m_category = nullptr;
    ui::SelectInput* m_saleMode = nullptr;
    ui::SelectInput* m_status = nullptr;
    ui::MultiSelectInput* m_suppliers = nullptr;
    ui::SelectInput* m_defaultSupplier = nullptr;
    QLineEdit* m_salePrice = nullptr;
    QLineEdit* m_points = nullptr;
    QLineEdit* m_minCash = nullptr;
    QFormLayout* m_saleForm = nullptr;
    QLineEdit* m_safety = nullptr;
    QCheckBox* m_track = nullptr;
    QString m_barcode;  // kept as loaded: the form has no field for it
    QLineEdit* m_cover = nullptr;
    ui::TextArea* m_description = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace xianyue::goods
