#pragma once
// Where receipts go: the default printer, or in tests a PDF file that can be read back.

#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QPrinterInfo;

namespace tavelro::platform {

// Returns the printer to use, or nullptr when there is none (nothing is printed then).
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;

std::unique_ptr<QPrinter> makePrinter();
// The printer for a print device, set to paint in the device's own resolution.
std::unique_ptr<QPrinter> printerFor(const QPrinterInfo &info);
PrinterFactory setPrinterFactory(PrinterFactory factory);
// A factory that prints to the given PDF file, for tests and for "print to file".
PrinterFactory pdfPrinterFactory(const QString &path);

} // namespace tavelro::platform
