/*
 * Makes the printer for receipts through a factory held in a function-local static. By default
 * that is the system's default printer, or nullptr when there is none. setPrinterFactory swaps in
 * another factory, an empty one restores the default, and the old one is returned.
 * pdfPrinterFactory builds a factory that writes a high-resolution PDF.
 */
#include "printer.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace tavelro::platform {

namespace {
std::unique_ptr<QPrinter> defaultPrinter()
{
    if (QPrinterInfo::defaultPrinter().isNull())
        return nullptr;
    return std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter());
}
PrinterFactory &factory()
{
    static PrinterFactory f = defaultPrinter;
    return f;
}
} // namespace

std::unique_ptr<QPrinter> makePrinter()
{
    return factory()();
}

PrinterFactory setPrinterFactory(PrinterFactory f)
{
    PrinterFactory previous = factory();
    factory() = f ? std::move(f) : PrinterFactory(defaultPrinter);
    return previous;
}

PrinterFactory pdfPrinterFactory(const QString &path)
{
    // The path is captured by value, so each call makes a fresh printer aimed at the same file.
    return [path] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    };
}

} // namespace tavelro::platform
