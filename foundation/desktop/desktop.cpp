/*
 * Each desktop request, whether a page, a file or a program, goes through one shared handler. The
 * handler is built on first use around the real desktop, and setDesktopHandler swaps it.
 */
#include "desktop.h"
#include "foundation/platform/seam.h"
#include "foundation/platform/paths.h"

#include <QDesktopServices>
#include <QProcess>

namespace tavelro::platform {

namespace {
bool openForReal(const DesktopRequest &r)
{
    // With a program set, the url is not opened.
    if (!r.program.isEmpty())
        return QProcess::startDetached(r.program, r.arguments);
    return QDesktopServices::openUrl(r.url);
}
Seam<DesktopHandler> &handler()
{
    static Seam<DesktopHandler> h(openForReal);
    return h;
}
} // namespace

bool openUrl(const QUrl &url)
{
    return handler()(DesktopRequest {url, {}, {}});
}

bool startProgram(const QString &program, const QStringList &arguments)
{
    return handler()(DesktopRequest {{}, program, arguments});
}

DesktopHandler setDesktopHandler(DesktopHandler h)
{
    return handler().replace(std::move(h));
}

bool openHelpPage(int board, int topic)
{
    const QUrl site = makerSiteUrl();
    // Stripping the site's trailing slash leaves one slash before the path: board 3, topic 12 adds
    // /help/bbs/a/a.asp?b=3&id=12.
    return openUrl(QUrl(site.toString(QUrl::StripTrailingSlash)
                        + QStringLiteral("/help/bbs/a/a.asp?b=%1&id=%2").arg(board).arg(topic)));
}

} // namespace tavelro::platform
