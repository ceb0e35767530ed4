/*
 * Sends a single HTTP or HTTPS request and blocks the calling thread in its own event loop until
 * the reply finishes, times out or is aborted. The result carries the status, the body and a
 * message fit for the user.
 */
#include "ui/UHttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

THttpResult HttpRequest(const std::string& method, const std::string& url, const std::string& contentType,
                        const std::string& body, int timeoutMs, const std::atomic<bool>* stop) {
  THttpResult result;
  QUrl address(QString::fromStdString(url));
  const QString scheme = address.scheme().toLower();
  // Anything other than http or https, or an address with no host, fails here before any network
  // object exists.
  if (!address.isValid() || (scheme != "http" && scheme != "https") || address.host().isEmpty()) {
    result.Error = "The address \"" + url + "\" is not an http or https address.";
    return result;
  }
  QNetworkAccessManager manager;
  QNetworkRequest request(address);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Ferrovan/" FERROVAN_VERSION));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  // The request gives up once no data moves for timeoutMs.
  request.setTransferTimeout(timeoutMs);
  if (!contentType.empty()) request.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromStdString(contentType));
  QByteArray payload = QByteArray::fromStdString(body);
  QNetworkReply* reply = manager.sendCustomRequest(request, QByteArray::fromStdString(method), payload);

  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer poll;
  if (stop) {
    // Polled every 50 ms: the request is aborted within about that long after *stop turns true,
    // and the abort ends the loop through finished.
    QObject::connect(&poll, &QTimer::timeout, reply, [reply, stop] {
      if (stop->load()) reply->abort();
    });
    poll.start(50);
  }
  // The reply may already be finished before the loop runs, and finished would then never reach
  // it, so the loop is skipped.
  if (!reply->isFinished()) loop.exec();

  result.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // The body is kept even on failure, so an error page from the server still reaches the caller.
  result.Body = reply->readAll().toStdString();
  if (reply->error() != QNetworkReply::NoError) {
    result.Error = reply->errorString().toStdString();
  } else if (result.Status < 200 || result.Status > 299) {
    result.Error = "The server answered " + std::to_string(result.Status) + " " +
                   reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toStdString() + ".";
  } else {
    result.Ok = true;
  }
  delete reply;
  return result;
}
