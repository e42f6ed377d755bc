#pragma once

#include <QFile>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace host::updater {

using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

// Streams one package into a file that this download creates, reporting progress, within a byte
// bound and a time limit. A failed or incomplete download leaves no file behind.
class PackageDownload : public QObject {
    Q_OBJECT

public:
    PackageDownload(QNetworkAccessManager& network, const QUrl& url, const QString& targetPath,
                    qint64 maxBytes, int timeoutMs, DownloadProgress progress,
                    QObject* parent = nullptr);
    ~PackageDownload() override;

    void start();
    bool isFinished() const { return m_finished; }
    QString error() const { return m_error; }  // empty on success

Q_SIGNALS:
    void finished();

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString& message);
    void finish();

    QNetworkAccessManager& m_network;
    QUrl m_url;
    QFile m_file;
    qint64 m_maxBytes;
    int m_timeoutMs;
    DownloadProgress m_progress;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    qint64 m_received = 0;
    qint64 m_total = -1;
    bool m_finished = false;
    QString m_error;
};

// Requests for update traffic: no cookies or credentials, and a redirect is followed only to an
// address the updater accepts.
QNetworkRequest updateRequest(const QUrl& url);
void guardRedirects(QNetworkReply* reply);

}  // namespace host::updater
