#pragma once

// A goods gateway that records what is asked and answers from a script, so that the save
// sequence and the category rule can be checked call by call.

#include "client/core/api/api_error.h"
#include "client/goods/goods_gateway.h"

#include <QJsonArray>
#include <QList>

#include <functional>

namespace xianyue::testing {

class FakeGoodsGateway final : public goods::GoodsGateway {
public:
    struct Call {
        QString action;
        QJsonObject payload;
    };

    QList<Call> calls;
    QList<std::optional<bool>> confirmations;  // answers in order; empty: confirmed
    int confirmationsAsked = 0;
    std::function<QJsonValue(const QString&, const QJsonObject&)> answer;

    QStringList actions() const {
        QStringList names;
        for (const Call& call : calls)
            names.append(call.action);
        return names;
    }

    QCoro::Task<QJsonValue> call(QString action, QJsonObject payload) override {
        calls.append({action, payload});
        co_return answer ? answer(action, payload) : QJsonValue();
    }

    QCoro::Task<std::optional<bool>> confirmRisk(goods::RiskConfirmation) override {
        const int index = confirmationsAsked++;
        co_return index < confirmations.size() ? confirmations.at(index)
                                               : std::optional<bool>(true);
    }
};

}  // namespace xianyue::testing
