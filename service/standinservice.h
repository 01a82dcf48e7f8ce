#pragma once
// The stand-in for the service outside the program: the pages a phone opens after scanning a QR
// code, the verification-code sender, the page that sends a member's card number as a WeChat
// scan would, and the delivery of the send queue. It works on the same databases as the program
// (the database setting and data root of platform/paths.h).

#include <QHostAddress>
#include <QObject>
#include <memory>

namespace tavelro::service {

class StandInService : public QObject
{
    Q_OBJECT
public:
    explicit StandInService(QObject *parent = nullptr);
    ~StandInService() override;

    // Listens on the address and port (0: any free port); false when it cannot.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;

    // Delivers what the send queue holds now; returns how many messages left the queue.
    int deliverQueue();
    // Delivers the queue every interval while the service runs (0 stops it).
    void setDeliveryInterval(int milliseconds);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tavelro::service
