/*
 * Builds the about box: an icon, the program's name and a link to the maker's site, in a grid that
 * holds the dialog at its natural size. The icon is the application's window icon, or a standard
 * computer icon when none is set. Activating the link hands the URL to the platform's openUrl; 确定
 * accepts the dialog.
 */
#include "aboutdlg.h"

#include "foundation/desktop/desktop.h"
#include "foundation/platform/paths.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

CAboutDlg::CAboutDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于青禾坊云签本"));

    auto *icon = new QLabel(this);
    const QIcon programIcon = QApplication::windowIcon().isNull()
        ? style()->standardIcon(QStyle::SP_ComputerIcon)
        : QApplication::windowIcon();
    icon->setPixmap(programIcon.pixmap(32, 32));

    auto *name = new QLabel(QStringLiteral("青禾坊会员云签本2.0"), this);

    const QUrl url = makerUrl();
    m_stcLink = new QLabel(this);
    // The href carries the fully encoded URL and the visible text its readable form, both
    // HTML-escaped because the label renders rich text, so an & or < in the address cannot break
    // the markup.
    m_stcLink->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                           .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                url.toDisplayString().toHtmlEscaped()));
    m_stcLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Through the desktop seam, so the link behaves like every other page the program opens.
    connect(m_stcLink, &QLabel::linkActivated, this,
            [](const QString &link) { tavelro::platform::openUrl(QUrl(link)); });

    auto *buttons = new QDialogButtonBox(this);
    m_btnOk = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    m_btnOk->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(name, 0, 1);
    layout->addWidget(m_stcLink, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QUrl CAboutDlg::makerUrl()
{
    return tavelro::platform::makerSiteUrl();
}
