#include "platform/qt_serial_port.h"

#include <poll.h>
#include <unistd.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QString>
#include <QtSerialPort/QSerialPort>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "common/debug_output.h"

namespace tovrex {
namespace {

// Longest time a write may take to reach the system. Host frames are short,
// and the system takes them into its own buffer long before the line sends.
constexpr int kWriteMilliseconds = 5000;
// Failed reads in a row after which the line counts as gone.
constexpr int kReadFailuresForLoss = 3;

void ApplyFormat(QSerialPort& port, const LineSettings& f) {
  port.setBaudRate(f.bitsPerSecond);
  switch (f.parity) {
    case LineSettings::Parity::None:
      port.setParity(QSerialPort::NoParity);
      break;
    case LineSettings::Parity::Even:
      port.setParity(QSerialPort::EvenParity);
      break;
    case LineSettings::Parity::Odd:
      port.setParity(QSerialPort::OddParity);
      break;
  }
  switch (f.dataBits) {
    case 5:
      port.setDataBits(QSerialPort::Data5);
      break;
    case 6:
      port.setDataBits(QSerialPort::Data6);
      break;
    case 7:
      port.setDataBits(QSerialPort::Data7);
      break;
    default:
      port.setDataBits(QSerialPort::Data8);
  }
  port.setStopBits(f.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
  port.setFlowControl(QSerialPort::NoFlowControl);
}

bool DeviceRefusesUser(const std::string& device) {
  return ::access(device.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM);
}

}  // namespace

QtSerialPort::QtSerialPort(LowLatencyControl& lowLatency)
    : lowLatency_(lowLatency), port_(std::make_unique<QSerialPort>()) {}

QtSerialPort::~QtSerialPort() { Close(); }

void QtSerialPort::ApplySettings(const LineSettings& settings) {
  ApplyFormat(*port_, settings);
  bitsPerSecond_ = settings.bitsPerSecond;
  port_->clearError();
}

void QtSerialPort::SetDevice(const std::string& device) { device_ = device; }

std::string QtSerialPort::Device() const { return device_; }

PortOpenResult QtSerialPort::Open() {
  PortOpenResult result;
  if (port_->isOpen()) {
    result.failure = PortOpenFailure::Raised;
    result.code = QSerialPort::OpenError;
    result.device = device_;
    result.reason = "the port is already open";
    result.detail = device_ + ": " + result.reason;
    return result;
  }
  lineLost_ = false;
  readFailures_ = 0;
  pending_.clear();
  // A full path opens as given (a pseudo-terminal is in no port list).
  port_->setPortName(QString::fromStdString(device_));
  if (!port_->open(QIODevice::ReadWrite)) {
    const QSerialPort::SerialPortError error = port_->error();
    result.code = static_cast<int>(error);
    result.device = device_;
    result.reason = port_->errorString().toStdString();
    result.detail = device_ + ": " + result.reason;
    // The device opened but would not take the line format: the port layer
    // reports that as a status.
    result.failure = error == QSerialPort::UnsupportedOperationError ? PortOpenFailure::Status
                                                                     : PortOpenFailure::Raised;
    // Qt reports a port in use and a port the user may not touch alike.
    result.permissionDenied = error == QSerialPort::PermissionError && DeviceRefusesUser(device_);
    port_->clearError();
    return result;
  }
  // The camera's interface may draw on DTR and RTS. A pseudo-terminal has no
  // modem lines and refuses them, which must not fail the opening.
  if (!port_->setDataTerminalReady(true) || !port_->setRequestToSend(true)) {
    DebugLine("line controls not taken by " + device_);
  }
  port_->clearError();
  port_->clear(QSerialPort::AllDirections);
  TurnOnLowLatency();
  return result;
}

void QtSerialPort::TurnOnLowLatency() {
  lowLatencyState_ = LowLatency::NotSupported;
  const int fd = static_cast<int>(port_->handle());
  const std::optional<bool> on = lowLatency_.Get(fd);
  if (!on) return;
  if (*on) {
    lowLatencyState_ = LowLatency::AlreadyOn;
  } else if (lowLatency_.Set(fd, true)) {
    lowLatencyState_ = LowLatency::TurnedOn;
  } else {
    lowLatencyState_ = LowLatency::Refused;
    DebugLine("low latency refused by the driver of " + device_);
  }
}

void QtSerialPort::Close() {
  // The adapter is left as it was found, for whoever uses it next.
  if (port_->isOpen() && lowLatencyState_ == LowLatency::TurnedOn) {
    lowLatency_.Set(static_cast<int>(port_->handle()), false);
  }
  lowLatencyState_ = LowLatency::NotSupported;
  if (port_->isOpen()) port_->close();
  port_->clearError();
  pending_.clear();
  lineLost_ = false;
}

bool QtSerialPort::IsOpen() const { return port_->isOpen(); }

bool QtSerialPort::Write(const Bytes& bytes) {
  if (!port_->isOpen() || lineLost_) return false;
  const auto size = static_cast<qint64>(bytes.size());
  if (port_->write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
    port_->clearError();
    return false;
  }
  QDeadlineTimer deadline(kWriteMilliseconds);
  while (port_->bytesToWrite() > 0) {
    if (!port_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
      const QSerialPort::SerialPortError error = port_->error();
      port_->clearError();
      if (error == QSerialPort::WriteError || error == QSerialPort::ResourceError) {
        lineLost_ = true;
      }
      if (error != QSerialPort::TimeoutError || deadline.hasExpired()) return false;
    }
  }
  return true;
}

void QtSerialPort::PullFromLine(int milliseconds) {
  // True means one byte or more has come, not a frame. False with a time-out
  // is the normal empty look; a read failure means the line is gone (a hung-up
  // tty reads 0 bytes without any error of its own, which Qt reports so).
  if (port_->waitForReadyRead(milliseconds)) {
    readFailures_ = 0;
    return;
  }
  const QSerialPort::SerialPortError error = port_->error();
  port_->clearError();
  if (error == QSerialPort::ResourceError) {
    lineLost_ = true;
  } else if (error == QSerialPort::ReadError) {
    // One failed read may be a passing condition; a hang-up or failures in a
    // row are not.
    if (HungUp() || ++readFailures_ >= kReadFailuresForLoss) lineLost_ = true;
  }
}

void QtSerialPort::LookAtLine() {
#ifndef _WIN32
  // One read of the descriptor, which is non-blocking: cheaper than a poll
  // followed by a read, on a path taken after every sleep.
  std::uint8_t buffer[4096];
  const ssize_t got = ::read(static_cast<int>(port_->handle()), buffer, sizeof buffer);
  if (got > 0) {
    pending_.insert(pending_.end(), buffer, buffer + got);
    readFailures_ = 0;
  } else if (got == 0) {
    // Nothing waiting (the port reads with no minimum and no time), or a
    // hang-up, which LineLost() tells apart.
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    if (errno == EIO || HungUp() || ++readFailures_ >= kReadFailuresForLoss) lineLost_ = true;
  }
#else
  PullFromLine(0);
#endif
}

std::size_t QtSerialPort::BytesWaiting() {
  if (!port_->isOpen()) return 0;
  if (port_->bytesAvailable() == 0 && pending_.empty() && !lineLost_) LookAtLine();
  return pending_.size() + static_cast<std::size_t>(port_->bytesAvailable());
}

Bytes QtSerialPort::ReadAll() {
  if (!port_->isOpen()) return {};
  // What was read directly came before anything Qt has read since: it is
  // only read while Qt's buffer is empty.
  Bytes bytes;
  bytes.swap(pending_);
  const QByteArray data = port_->readAll();
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

bool QtSerialPort::WaitForBytes(int milliseconds) {
  if (!port_->isOpen()) return false;
  if (port_->bytesAvailable() > 0 || !pending_.empty()) return true;
  if (!lineLost_) PullFromLine(milliseconds < 0 ? 0 : milliseconds);
  return port_->bytesAvailable() > 0;
}

void QtSerialPort::WaitForByteCount(std::size_t count, int microseconds) {
  if (!port_->isOpen() || lineLost_) return;
  if (pending_.size() + static_cast<std::size_t>(port_->bytesAvailable()) >= count) return;
  if (count <= 1) {
    PullFromLine(microseconds <= 0 ? 0 : (microseconds + 999) / 1000);
    return;
  }
  if (microseconds > 0) std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

bool QtSerialPort::HungUp() const {
  pollfd p{};
  p.fd = port_->handle();
  p.events = POLLIN;
  if (p.fd < 0 || ::poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool QtSerialPort::LineLost() {
  if (!port_->isOpen()) return true;
  if (!lineLost_ && HungUp()) lineLost_ = true;
  return lineLost_;
}

}  // namespace tovrex
