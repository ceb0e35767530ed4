#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the tests: it records every request and
// answers each with Status and Body, then closes the connection.
class TLocalHttpServer : public QObject {
 public:
  struct Request {
    std::string Method, Target;
    std::map<std::string, std::string> Headers;  // names in lower case
    std::string Body;
  };

  TLocalHttpServer() {
    Server.listen(QHostAddress::LocalHost, 0);
    connect(&Server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = Server.nextPendingConnection()) {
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

  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Server.serverPort()); }

  int Status = 200;
  std::string Body;
  std::vector<Request> Requests;

 private:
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

  QTcpServer Server;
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
