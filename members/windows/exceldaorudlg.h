#pragma once
// The chooser of the member import "EXCEL导入": the workbook's path, typed or picked through
// 浏览, and EXCEL模版, which opens the template workbook shipped beside the program. After OK
// the caller reads m_strPath; nothing checks the path before the import.

#include "foundation/ui/dialog.h"

#include <QString>

class QLineEdit;
class QPushButton;

class CExcelDaoruDlg : public tavelro::ui::Dialog
{
    Q_OBJECT
public:
    // The template beside the program: Sheet1 with a header row and the five columns.
    static inline const QString TemplateName = QStringLiteral("moban.xls");

    explicit CExcelDaoruDlg(QWidget *parent = nullptr);

    void OnBrowse();
    void OnTemplate();
    void OnOK();

    QString m_strPath;

    QLineEdit *m_edtPath = nullptr;
    QPushButton *m_btnBrowse = nullptr;
    QPushButton *m_btnTemplate = nullptr;
    QPushButton *m_btnOK = nullptr;
};
