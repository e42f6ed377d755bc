#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;

namespace xianyue::ui {
class RemoteSelect;
}

namespace xianyue::goods {

class GoodsGateway;

// What a scan found: the SKU to choose, or why nothing is chosen.
struct ScanOutcome {
    QJsonObject chosen;  // empty when refused
    QString message;     // empty when chosen
};
ScanOutcome scanOutcome(const QList<QJsonObject>& matches, bool availableOnly);

// The option text of a SKU: goods name, SKU code and stock text joined by " · ".
QString skuOptionText(const QJsonObject& sku);

// The SKU picker the goods documents and orders use: a search by name, SKU code or barcode within
// a store and, with allowScan, a scan field that chooses a single sellable match.
class GoodsSkuSelector : public QWidget {
    Q_OBJECT

public:
    GoodsSkuSelector(GoodsGateway& gateway, QWidget* parent = nullptr);

    void setStoreId(const QString& storeId);
    QString storeId() const { return m_storeId; }
    void setRequireStore(bool require);
    void setAvailableOnly(bool availableOnly) { m_availableOnly = availableOnly; }
    bool availableOnly() const { return m_availableOnly; }
    void setAllowScan(bool allow);
    void setResetOnStoreChange(bool reset) { m_resetOnStoreChange = reset; }
    void setSelectedLabel(const QString& label);
    void setDisabled(bool disabled);
    void setPlaceholder(const QString& text);

    QString selectedSkuId() const { return m_selectedId; }
    ui::RemoteSelect* search() const { return m_search; }
    QLineEdit* scanField() const { return m_scan; }
    QPushButton* locateButton() const { return m_locate; }
    QLabel* hint() const { return m_hint; }
    // The records of the options on screen, by SKU id.
    const QHash<QString, QJsonObject>& records() const { return m_records; }

    // Runs the scan of the text in the scan field (Enter and "定位").
    void scan();

    // Used by the search: the query of a page.
    QJsonObject searchQuery(const QString& keyword, int page, int pageSize) const;
    void keepRecords(const QList<QJsonObject>& records);

Q_SIGNALS:
    void skuChosen(const QString& skuId, const QJsonObject& sku);
    void scanFinished(const QString& message);

private:
    void choose(const QJsonObject& sku);
    void refreshState();
    QCoro::Task<void> runScan(QString code);

    GoodsGateway& m_gateway;
    QString m_storeId;
    bool m_requireStore = true;
    bool m_availableOnly = true;
    bool m_resetOnStoreChange = true;
    bool m_disabled = false;
    QString m_selectedId;
    QString m_selectedLabel;
    QHash<QString, QJsonObject> m_records;
    ui::RemoteSelect* m_search = nullptr;
    QWidget* m_scanRow = nullptr;
    QLineEdit* m_scan = nullptr;
    QPushButton* m_locate = nullptr;
    QLabel* m_hint = nullptr;
    quint64 m_scans = 0;
};

}  // namespace xianyue::goods
