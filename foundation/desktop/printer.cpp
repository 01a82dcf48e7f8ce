#include "printer.h"
#include "foundation/platform/seam.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace tavelro::platform {

std::unique_ptr<QPrinter> printerFor(const QPrinterInfo &info)
{
    // Receipts are placed on the printer's own dots (a receipt printer's 203 dpi); QPrinter's
    // default mode would place them on the screen's coarser grid.
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

namespace {
std::unique_ptr<QPrinter> defaultPrinter()
{
    if (QPrinterInfo::defaultPrinter().isNull())
        return nullptr;
    return printerFor(QPrinterInfo::defaultPrinter());
}
Seam<PrinterFactory> &factory()
{
    static Seam<PrinterFactory> f(defaultPrinter);
    return f;
}
} // namespace

std::unique_ptr<QPrinter> makePrinter()
{
    return factory()();
}

PrinterFactory setPrinterFactory(PrinterFactory f)
{
    return factory().replace(std::move(f));
}

PrinterFactory pdfPrinterFactory(const QString &path)
{
    return [path] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    };
}

} // namespace tavelro::platform
