/*
 * Downloads one update package into a newly created, owner-only file within a size cap and a
 * deadline. start creates the file and sends the request. Each readyRead checks the cap and writes
 * the chunk, and finished drains the remainder and checks the error, the status and the length.
 * Every failure goes through fail, which aborts the reply and deletes the file. fail and
 * onFinished both end in finish, which sets m_finished; after that, readyRead, finished and
 * timeout callbacks all return without acting.
 */
#include "host/updater/package_download.h"

#include "host/updater/update_target.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace host::updater {

QNetworkRequest updateRequest(const QUrl& url) {
    QNetworkRequest request(url);
    // With this policy each redirect waits until redirectAllowed is emitted, which guardRedirects
    // does only for addresses the updater accepts.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    // The manual cookie and authentication settings keep the manager's stored cookies and cached
    // credentials out of update requests.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    return request;
}

void guardRedirects(QNetworkReply* reply) {
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (isAllowedUpdateAddress(target)) {
            Q_EMIT reply->redirectAllowed();
        } else {
            // Aborting ends the reply with an error, which onFinished then reports as a failed
            // download.
            reply->abort();
        }
    });
}

PackageDownload::PackageDownload(QNetworkAccessManager& network, const QUrl& url,
                                 const QString& targetPath, qint64 maxBytes, int timeoutMs,
                                 DownloadProgress progress, QObject* parent)
    : QObject(parent),
      m_network(network),
      m_url(url),
      m_file(targetPath),
      m_maxBytes(maxBytes),
      m_timeoutMs(timeoutMs),
      m_progress(std::move(progress)) {
    m_deadline.setSingleShot(true);
    // A timeout goes through fail, so a stalled download is aborted and its partial file removed.
    connect(&m_deadline, &QTimer::timeout, this, [this] { fail(QStringLiteral("下载更新超时")); });
}

PackageDownload::~PackageDownload() {
    if (m_reply) {
        // The reply is disconnected first so that the abort's signals do not call back into an
        // object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // Unless the download completed without error, the partial file is deleted.
    if (!m_finished || !m_error.isEmpty()) {
        m_file.close();
        m_file.remove();
    }
}

void PackageDownload::start() {
    // NewOnly: never write through a file or link that someone else put there.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail(QStringLiteral("无法创建安装包文件：%1").arg(m_file.errorString()));
        return;
    }
    // Narrowed right after the file is created, before any bytes are written to it.
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_reply = m_network.get(updateRequest(m_url));
    guardRedirects(m_reply);
    connect(m_reply, &QNetworkReply::readyRead, this, &PackageDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &PackageDownload::onFinished);
    // A timeout of zero or less means no deadline.
    if (m_timeoutMs > 0) {
        m_deadline.start(m_timeoutMs);
    }
}

void PackageDownload::onReadyRead() {
    if (m_finished) {
        return;
    }
    // The declared length is read on the first data only; a length over the cap fails before
    // anything is written. Without the header, m_total stays -1 and only the received count bounds
    // the download.
    if (m_total < 0) {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            m_total = length.toLongLong();
            if (m_total > m_maxBytes) {
                fail(QStringLiteral("安装包超过 %1 字节的上限").arg(m_maxBytes));
                return;
            }
        }
    }
    const QByteArray chunk = m_reply->readAll();
    // With a cap of 100, 90 bytes already received and a 20-byte chunk, 110 exceeds 100, so the
    // download fails and the chunk is not written.
    if (m_received + chunk.size() > m_maxBytes) {
        fail(QStringLiteral("安装包超过 %1 字节的上限").arg(m_maxBytes));
        return;
    }
    if (m_file.write(chunk) != chunk.size()) {
        fail(QStringLiteral("无法写入安装包：%1").arg(m_file.errorString()));
        return;
    }
    m_received += chunk.size();
    if (m_progress) {
        m_progress(m_received, m_total);
    }
}

void PackageDownload::onFinished() {
    if (m_finished) {
        return;
    }
    // Drains any bytes still buffered when finished arrives; this call may itself fail and set
    // m_finished, which is checked next.
    onReadyRead();
    if (m_finished) {
        return;
    }
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("下载更新失败：%1").arg(m_reply->errorString()));
        return;
    }
    // Only 200 counts as success; any other status, including other 2xx codes, fails.
    if (status != 200) {
        fail(QStringLiteral("下载更新失败：HTTP %1").arg(status));
        return;
    }
    // A connection that ends early is not always reported as an error: count the bytes.
    if (m_total >= 0 && m_received != m_total) {
        fail(QStringLiteral("安装包下载不完整（%1/%2 字节）").arg(m_received).arg(m_total));
        return;
    }
    // Flushing before close reports a write error here instead of losing it.
    if (!m_file.flush()) {
        fail(QStringLiteral("无法写入安装包：%1").arg(m_file.errorString()));
        return;
    }
    m_file.close();
    finish();
}

void PackageDownload::fail(const QString& message) {
    // Only the first failure is recorded; m_error is set before finish emits, so listeners can
    // read it.
    if (m_finished) {
        return;
    }
    m_error = message;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_file.close();
    m_file.remove();
    finish();
}

void PackageDownload::finish() {
    m_finished = true;
    m_deadline.stop();
    // After fail the reply is already null; on success it is released here.
    if (m_reply) {
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    Q_EMIT finished();
}

}  // namespace host::updater
