#pragma once

// Runs a coroutine to its end from a test and keeps what it ended with. QCoro::waitFor is no use
// here: a task that throws would leave it waiting for ever.

#include "client/core/api/api_error.h"
#include "host/command_error.h"

#include <QString>
#include <QTest>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace xianyue::testing {

struct TaskOutcome {
    bool finished = false;
    bool failed = false;
    QString message;  // the failure's message
    int status = 0;
};

template <class T>
struct ValueOutcome : TaskOutcome {
    std::optional<T> value;
};

namespace detail {

template <class Outcome>
void recordFailure(Outcome& outcome) {
    outcome.failed = true;
    try {
        throw;
    } catch (const core::ApiRequestError& error) {
        outcome.message = error.message();
        outcome.status = error.status();
    } catch (const host::CommandError& error) {
        outcome.message = error.message;
    } catch (...) {
        outcome.message = QStringLiteral("unexpected exception");
    }
}

inline QCoro::Task<void> drive(QCoro::Task<void> task, std::shared_ptr<TaskOutcome> outcome) {
    try {
        co_await std::move(task);
    } catch (...) {
        recordFailure(*outcome);
    }
    outcome->finished = true;
}

template <class T>
QCoro::Task<void> driveValue(QCoro::Task<T> task, std::shared_ptr<ValueOutcome<T>> outcome) {
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        recordFailure(*outcome);
    }
    outcome->finished = true;
}

}  // namespace detail

// Starts the task's driver; the task itself may already be running (tasks start eagerly).
inline std::shared_ptr<TaskOutcome> start(QCoro::Task<void> task) {
    auto outcome = std::make_shared<TaskOutcome>();
    detail::drive(std::move(task), outcome);
    return outcome;
}

template <class T>
std::shared_ptr<ValueOutcome<T>> start(QCoro::Task<T> task) {
    auto outcome = std::make_shared<ValueOutcome<T>>();
    detail::driveValue(std::move(task), outcome);
    return outcome;
}

// Waits (running the event loop) until the task has ended; `finished` tells whether it did.
inline TaskOutcome finish(QCoro::Task<void> task, int timeoutMs = 20000) {
    const auto outcome = start(std::move(task));
    (void)QTest::qWaitFor([&] { return outcome->finished; }, timeoutMs);
    return *outcome;
}

template <class T>
ValueOutcome<T> finish(QCoro::Task<T> task, int timeoutMs = 20000) {
    const auto outcome = start(std::move(task));
    (void)QTest::qWaitFor([&] { return outcome->finished; }, timeoutMs);
    return *outcome;
}

}  // namespace xianyue::testing
