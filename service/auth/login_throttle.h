#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

namespace xianyue::service {

// Slows down password guessing: after five failures for one account within fifteen minutes,
// that account is refused (429) until fifteen minutes after the last failure.
class LoginThrottle {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kWindowSecs = 15 * 60;

    bool isLocked(const QString& account, const QDateTime& now) const;
    void recordFailure(const QString& account, const QDateTime& now);
    void reset(const QString& account);

private:
    struct Attempts {
        int failures = 0;
        QDateTime lastFailure;
    };
    void forgetStale(const QDateTime& now);

    QHash<QString, Attempts> m_attempts;
};

}  // namespace xianyue::service
