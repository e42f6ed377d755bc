#pragma once

#include "client/ui/remote_select.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>

#include <optional>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::marketing {

// `ProductRemoteMultiSelect`: the routes a coupon applies to, searched through the catalogue
// lookup, 20 a page. Chosen ids without a known label are looked up one by one; one that cannot
// be read stays chosen as "已选线路（不可访问）".
class ProductRemoteMultiSelect : public ui::RemoteSelect {
    Q_OBJECT

public:
    explicit ProductRemoteMultiSelect(core::WindowContext& context, QWidget* parent = nullptr);

    static QString unreachableText() { return QStringLiteral("已选线路（不可访问）"); }
};

// `CatalogRemoteSelect`: one coupon batch or gift for a line of a coupon package.
class CatalogRemoteSelect : public ui::RemoteSelect {
    Q_OBJECT

public:
    CatalogRemoteSelect(core::WindowContext& context, QString kind, QWidget* parent = nullptr);

    QString kind() const { return m_kind; }
    // A new kind, value or initial label clears the results; a set value stays chosen under the
    // initial label, else "已选内容".
    void reset(const QString& kind, const QString& value, const QString& initialLabel);

    std::optional<QJsonObject> record(const QString& value) const;
    void remember(const QList<QJsonObject>& records);

Q_SIGNALS:
    // The user chose a record (none when cleared), then the value ("" when cleared).
    void selected(const std::optional<QJsonObject>& record);
    void valueChosen(const QString& value);

private:
    QPointer<core::WindowContext> m_context;
    QString m_kind;
    QHash<QString, QJsonObject> m_known;
};

// The option value of a catalogue record: `batch_id`, else `gift_id`, else `id`.
QString catalogRecordValue(const QJsonObject& record);

}  // namespace xianyue::marketing
