#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

#include "sim/FaultTable.h"

namespace sim {
class Server;
}

// korvane-platform-sim running inside the test process: a fresh in-memory database seeded
// with the demo data, test endpoints on, 127.0.0.1 on a free port, served from threads of its
// own. Ready when the constructor returns; stopped by the destructor.
class SimFixture {
public:
    SimFixture();
    ~SimFixture();
    SimFixture(const SimFixture&) = delete;
    SimFixture& operator=(const SimFixture&) = delete;

    // Back to the state the constructor left, on the same port: the demo data seeded anew, no
    // faults, an empty request log; answers still held by a fault end without being carried out.
    // For programs that share one simulator between cases.
    void reset();
    // Requests the simulator is answering now, those a fault holds among them: none once every
    // request sent has been carried out (or refused) and answered.
    int requestsUnderWay() const;
    // The answers faults hold now go on at once, as if their delay had passed: a test holds a
    // reply for as long as its step takes rather than for a guessed time.
    void releaseHeldAnswers();

    int port() const;
    QString root() const;       // "http://127.0.0.1:<port>"
    QJsonObject demo() const;   // what --print-demo prints

    // The next `count` requests to path (e.g. "/KorvaneAutoPlatform/client!businessUserLogin")
    // wait delayMs and answer with status, contentType and body. Status 0 answers normally,
    // only after the delay. A count of -1 holds until clearFaults(). `kind` damages the body on
    // the wire: cut short of its Content-Length, or gzip that cannot be inflated.
    using FaultKind = sim::FaultTable::Kind;
    void injectFault(const QString& path, int status, const QString& contentType, const QByteArray& body,
                     int delayMs = 0, int count = 1, FaultKind kind = FaultKind::Complete);
    void clearFaults();

    // Every request received so far, oldest first:
    // {method, path, headers:{name:value}, form:{key:value, a bare key null}, body}.
    QJsonArray requests() const;
    void clearRequests();
    // The newest request whose path ends with pathSuffix, or an empty object.
    QJsonObject lastRequestTo(const QString& pathSuffix) const;

    // Adds an order at run time through POST /__sim/orders, as a demo would (fields as the
    // endpoint takes them: shopId, orderId, userName, serviceCode, status, useTime, remark);
    // returns the reply ({resultCode, id, orderId}), an empty object when none came.
    QJsonObject addOrder(const QJsonObject& fields) const;

    sim::Server& server() { return *server_; }

private:
    std::unique_ptr<sim::Server> server_;
};
