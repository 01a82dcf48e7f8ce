#pragma once
// The about box: the program's name and the maker's web address, which opens in the browser.

#include <QDialog>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);

    // The maker's web site: the setting "MakerUrl", else the maker's published address.
    static QUrl makerUrl();

    QLabel *m_stcLink = nullptr;
    QPushButton *m_btnOk = nullptr;
};
