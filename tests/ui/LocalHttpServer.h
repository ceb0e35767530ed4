#pragma once

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"

// A certificate for 127.0.0.1 and its private key, for a test server speaking TLS.
struct TTlsIdentity {
  QSslCertificate Certificate;
  QSslKey Key;
  bool IsNull() const { return Certificate.isNull() || Key.isNull(); }
};

// A throw-away self-signed identity for 127.0.0.1, made by the openssl command (Qt
// cannot make keys); null when that failed, with why in *error.
inline TTlsIdentity MakeTlsIdentity(std::string* error) {
  TempDir dir;
  const QString key = QString::fromStdString(dir.Path() + "/key.pem");
  const QString cert = QString::fromStdString(dir.Path() + "/cert.pem");
  QProcess openssl;
  openssl.start("openssl",
                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                 "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
  if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
    *error = "openssl req failed: " + openssl.errorString().toStdString() + " " +
             openssl.readAllStandardError().toStdString();
    return TTlsIdentity();
  }
  QFile keyFile(key), certFile(cert);
  if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) {
    *error = "openssl req wrote no key or certificate";
    return TTlsIdentity();
  }
  TTlsIdentity identity{QSslCertificate(certFile.readAll(), QSsl::Pem), QSslKey(keyFile.readAll(), QSsl::Ec)};
  if (identity.IsNull()) *error = "Qt cannot read the key or certificate openssl made";
  return identity;
}

// From now on this process's connections trust certificate, as if a CA of its own: the
// system's store is left as it is.
inline void TrustInThisProcess(const QSslCertificate& certificate) {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.addCaCertificate(certificate);
  QSslConfiguration::setDefaultConfiguration(config);
}

// A small HTTP/1.1 server on 127.0.0.1 for the tests: it records every request and
// answers each with Status and Body, then closes the connection. Given an identity it
// speaks HTTPS with that certificate instead.
class TLocalHttpServer : public QObject {
 public:
  struct Request {
    std::string Method, Target;
    std::map<std::string, std::string> Headers;  // names in lower case
    std::string Body;
  };

  TLocalHttpServer() : Server(std::make_unique<QTcpServer>()) { Start(); }

  explicit TLocalHttpServer(const TTlsIdentity& identity) : Tls(true) {
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(identity.Certificate);
    config.setPrivateKey(identity.Key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients show no certificate
    server->setSslConfiguration(config);
    connect(server.get(), &QSslServer::startedEncryptionHandshake, this, [this] { ++Handshakes; });
    Server = std::move(server);
    Start();
  }

  std::string BaseUrl() const {
    return (Tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(Server->serverPort());
  }

  int Status = 200;
  std::string Body;
  std::vector<Request> Requests;
  int Handshakes = 0;  // TLS handshakes begun, whether or not the client went on

  // Back to answering every request with 200 and body, nothing heard yet.
  void Reset(const std::string& body) {
    Status = 200;
    Body = body;
    Requests.clear();
    Handshakes = 0;
  }

 private:
  void Start() {
    Server->listen(QHostAddress::LocalHost, 0);
    // A TLS connection is pending only once its handshake succeeded.
    connect(Server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
      while (QTcpSocket* socket = Server->nextPendingConnection()) {
        auto buffer = std::make_shared<std::string>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
          *buffer += socket->readAll().toStdString();
          Request request;
          if (!Parse(*buffer, request)) return;
          Requests.push_back(request);
          std::string answer =
              "HTTP/1.1 " + std::to_string(Status) + " " + (Status == 200 ? "OK" : "Failed") +
              "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: " + std::to_string(Body.size()) +
              "\r\nConnection: close\r\n\r\n" + Body;
          socket->write(answer.data(), static_cast<qint64>(answer.size()));
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  // True once the whole request (headers and Content-Length bytes) is in buffer.
  static bool Parse(const std::string& buffer, Request& request) {
    size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    size_t lineEnd = buffer.find("\r\n");
    std::string line = buffer.substr(0, lineEnd);
    size_t sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
    request.Method = line.substr(0, sp1);
    request.Target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t pos = lineEnd + 2;
    while (pos < end) {
      size_t next = buffer.find("\r\n", pos);
      std::string header = buffer.substr(pos, next - pos);
      size_t colon = header.find(':');
      if (colon != std::string::npos) {
        std::string name = QString::fromStdString(header.substr(0, colon)).toLower().toStdString();
        request.Headers[name] = QString::fromStdString(header.substr(colon + 1)).trimmed().toStdString();
      }
      pos = next + 2;
    }
    size_t length = request.Headers.count("content-length") ? std::stoul(request.Headers["content-length"]) : 0;
    if (buffer.size() < end + 4 + length) return false;
    request.Body = buffer.substr(end + 4, length);
    return true;
  }

  bool Tls = false;
  std::unique_ptr<QTcpServer> Server;
};

// The parts of a multipart/form-data body by name: each part's headers and content.
struct TFormPart {
  std::string Headers;
  std::string Content;
};

inline std::vector<std::pair<std::string, TFormPart>> ParseFormData(const TLocalHttpServer::Request& request) {
  std::vector<std::pair<std::string, TFormPart>> parts;
  auto type = request.Headers.find("content-type");
  if (type == request.Headers.end()) return parts;
  size_t b = type->second.find("boundary=");
  if (b == std::string::npos) return parts;
  const std::string delimiter = "--" + type->second.substr(b + 9);
  const std::string& body = request.Body;
  size_t pos = body.find(delimiter);
  while (pos != std::string::npos) {
    pos += delimiter.size();
    if (body.compare(pos, 2, "--") == 0) break;
    pos += 2;  // the line break after the delimiter
    size_t headersEnd = body.find("\r\n\r\n", pos);
    size_t next = body.find("\r\n" + delimiter, headersEnd);
    if (headersEnd == std::string::npos || next == std::string::npos) break;
    TFormPart part{body.substr(pos, headersEnd - pos), body.substr(headersEnd + 4, next - headersEnd - 4)};
    size_t n = part.Headers.find("name=\"");
    std::string name = part.Headers.substr(n + 6, part.Headers.find('"', n + 6) - n - 6);
    parts.emplace_back(name, part);
    pos = next + 2;
  }
  return parts;
}

// A TLS server whose certificate this process trusts, and one whose it does not.
struct TTlsServers {
  std::unique_ptr<TLocalHttpServer> Trusted, Untrusted;
};

// Both started; null servers, with why in *error, when no identity could be made.
inline TTlsServers StartTlsServers(std::string* error) {
  TTlsIdentity trusted = MakeTlsIdentity(error), untrusted = MakeTlsIdentity(error);
  if (trusted.IsNull() || untrusted.IsNull()) return {};
  TrustInThisProcess(trusted.Certificate);
  return {std::make_unique<TLocalHttpServer>(trusted), std::make_unique<TLocalHttpServer>(untrusted)};
}
