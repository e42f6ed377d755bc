#pragma once

#include "client/tours/departure_record.h"
#include "client/tours/departure_store.h"

#include <QJsonValue>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

namespace xianyue::core {
class WindowContext;
}

namespace xianyue::tours {
class DepartureActions;
}

namespace xianyue::tours::views {

inline constexpr QStringView kDepartureDialogKind = u"tour-departure";
inline constexpr QStringView kDepartureSecondaryDialogKind = u"tour-departure-secondary";

// The departure window (kind `tour-departure`): by `mode` the record dialog (detail, create,
// edit), the ledger (finance), capacity confirmation (capacity), the calendar (calendar) or a
// product's departures (product-list). It performs nothing itself: every change is a request to
// the main window, one at a time. Without recognisable content it shows "未找到团期数据".
class TourDepartureWindowView : public QWidget {
    Q_OBJECT

public:
    TourDepartureWindowView(core::WindowContext& context, const QJsonValue& payload,
                            QWidget* parent = nullptr);
    ~TourDepartureWindowView() override;

    QString mode() const { return m_mode; }
    QWidget* content() const { return m_content; }

Q_SIGNALS:
    void done();

private:
    void resizeForTab(const QString& tab);
    QCoro::Task<void> openDetail(QString departureId);

    core::WindowContext& m_context;
    QString m_mode;
    std::unique_ptr<DepartureActions> m_actions;
    QWidget* m_content = nullptr;
    QList<DepartureProductOption> m_productOptions;
    QList<EmployeeOption> m_employeeOptions;
    bool m_canExport = false;
};

// The tourist window (kind `tour-departure-secondary`): the tourist form; saving goes to the main
// window and the answer is forwarded to the departure window that opened it.
class TourDepartureSecondaryWindowView : public QWidget {
    Q_OBJECT

public:
    TourDepartureSecondaryWindowView(core::WindowContext& context, const QJsonValue& payload,
                                     QWidget* parent = nullptr);
    ~TourDepartureSecondaryWindowView() override;
    QWidget* content() const { return m_content; }

Q_SIGNALS:
    void done();

private:
    QCoro::Task<void> save(RosterTourist tourist);

    core::WindowContext& m_context;
    QString m_departureId;
    QString m_originLabel;
    bool m_isNew = true;
    std::unique_ptr<DepartureActions> m_actions;
    QWidget* m_content = nullptr;
};

// --- openers of the main window's pages: a departure window when the host gives one, else the
// same content in the page. Each reloads the departure first ("加载团期详情失败").

// mode: "detail", "edit" or "create"; initialTab: "basic", "tourists", "arrangements".
QCoro::Task<void> openDepartureRecord(QWidget* anchor, core::WindowContext& context,
                                      QString mode, QString departureId, QString initialTab);
QCoro::Task<void> openDepartureFinance(QWidget* anchor, core::WindowContext& context,
                                       QString departureId);
QCoro::Task<void> openDepartureCapacity(QWidget* anchor, core::WindowContext& context,
                                        QString departureId);
void openDepartureCalendar(QWidget* anchor, core::WindowContext& context,
                           const QList<DepartureRecord>& departures);
// From the product list: the product's departures ("{name} - 团期").
QCoro::Task<void> openProductDepartures(QWidget* anchor, core::WindowContext& context,
                                        QJsonObject product);

// The window views of `tour-departure` and `tour-departure-secondary`; called once at start-up.
void registerTourDepartureWindows();

}  // namespace xianyue::tours::views
