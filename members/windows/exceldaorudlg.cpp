/*
 * Builds the EXCEL导入 chooser, with a path edit beside 浏览 on top and EXCEL模版 and 确定 below. 浏览 fills
 * the edit from a file dialog. EXCEL模版 asks the desktop to open the template workbook from the
 * program folder. 确定 copies the edit's text into m_strPath and accepts.
 */
#include "exceldaorudlg.h"

#include "accounts/windows/dialogform.h"
#include "foundation/desktop/desktop.h"
#include "foundation/desktop/dialogrunner.h"
#include "foundation/platform/paths.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace tavelro;

CExcelDaoruDlg::CExcelDaoruDlg(QWidget *parent)
    : ui::Dialog(parent)
{
    setWindowTitle(QStringLiteral("EXCEL导入"));
    accounts::form::useDialogFont(this);

    m_edtPath = new QLineEdit(this);
    m_edtPath->setMinimumWidth(300);
    m_btnBrowse = accounts::form::button(QStringLiteral("浏览"), this);
    m_btnTemplate = accounts::form::button(QStringLiteral("EXCEL模版"), this);
    m_btnOK = accounts::form::button(QStringLiteral("确定"), this);
    // As the default button, OK is pressed by Enter in the path edit, which accepts the dialog.
    m_btnOK->setDefault(true);

    auto *path = new QHBoxLayout;
    // Stretch factor 1 gives the edit all the width the browse button leaves.
    path->addWidget(m_edtPath, 1);
    path->addWidget(m_btnBrowse);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_btnTemplate);
    bottom->addStretch();
    bottom->addWidget(m_btnOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(path);
    layout->addLayout(bottom);

    connect(m_btnBrowse, &QPushButton::clicked, this, &CExcelDaoruDlg::OnBrowse);
    connect(m_btnTemplate, &QPushButton::clicked, this, &CExcelDaoruDlg::OnTemplate);
    connect(m_btnOK, &QPushButton::clicked, this, &CExcelDaoruDlg::OnOK);
}

void CExcelDaoruDlg::OnBrowse()
{
    QFileDialog chooser(this);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    // A typed name without a suffix gets .xls. The first filter shows .xls files, while .xlsx and
    // any file stay choosable through the other filters.
    chooser.setDefaultSuffix(QStringLiteral("xls"));
    chooser.setNameFilters({ QStringLiteral("电子EXCEL文档(*.xls)"),
                             QStringLiteral("EXCEL工作簿(*.xlsx)"),
                             QStringLiteral("所有文件(*)") });
    chooser.setOption(QFileDialog::ReadOnly);
    // A cancel or an empty selection leaves the edit as it was.
    if (platform::runDialog(&chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    // Native separators show the path as the platform writes it, backslashes on Windows.
    m_edtPath->setText(QDir::toNativeSeparators(chooser.selectedFiles().constFirst()));
}

void CExcelDaoruDlg::OnTemplate()
{
    platform::openUrl(QUrl::fromLocalFile(QDir(platform::programFolder()).filePath(TemplateName)));
}

void CExcelDaoruDlg::OnOK()
{
    // The text is taken as typed, an empty one included.
    m_strPath = m_edtPath->text();
    accept();
}
