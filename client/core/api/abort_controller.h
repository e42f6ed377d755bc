#pragma once

#include <QObject>

namespace xianyue::core {

// A cancellation source: requests bound to it are cancelled when abort() is called. Callers pass
// one in RequestOptions::signal to cancel their own requests (a closed search box, a new query).
class AbortController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Cancels everything bound to this controller; later calls do nothing.
    void abort();
    bool isAborted() const { return m_aborted; }

Q_SIGNALS:
    void aborted();

private:
    bool m_aborted = false;
};

}  // namespace xianyue::core
