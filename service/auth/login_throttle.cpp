/*
 * Counts failed sign-ins per lower-cased account name in memory. A name is locked once it has at
 * least five failures and its last one is under 900 seconds old. For example, a fifth failure at
 * 10:00 keeps it locked until 10:15.
 */
#include "service/auth/login_throttle.h"

namespace xianyue::service {
namespace {

constexpr qsizetype kPruneAbove = 10000;

}  // namespace

bool LoginThrottle::isLocked(const QString& account, const QDateTime& now) const {
    const auto it = m_attempts.constFind(account.toLower());
    return it != m_attempts.constEnd() && it->failures >= kMaxFailures &&
           it->lastFailure.secsTo(now) < kWindowSecs;
}

void LoginThrottle::recordFailure(const QString& account, const QDateTime& now) {
    // Pruning runs only while more than 10,000 names are tracked, and it drops those whose last
    // failure is at least one window old.
    if (m_attempts.size() > kPruneAbove) {
        forgetStale(now);
    }
    Attempts& attempts = m_attempts[account.toLower()];
    // A failure after the window has passed starts the count again at 1 instead of adding to old
    // failures.
    if (attempts.lastFailure.isValid() && attempts.lastFailure.secsTo(now) >= kWindowSecs) {
        attempts.failures = 0;
    }
    ++attempts.failures;
    attempts.lastFailure = now;
}

void LoginThrottle::reset(const QString& account) {
    m_attempts.remove(account.toLower());
}

void LoginThrottle::forgetStale(const QDateTime& now) {
    m_attempts.removeIf(
        [&now](const auto& entry) { return entry.value().lastFailure.secsTo(now) >= kWindowSecs; });
}

}  // namespace xianyue::service
