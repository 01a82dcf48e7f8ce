#pragma once
// The member list "会员信息": the account's member cards beside the tree of their card types,
// only the 100 newest until the operator picks a category, searches, presses "显示全部" or a
// reminder narrows it. Cards are issued and edited through the member card dialog; deleting one
// takes the right 会员信息 and is refused while anything names the member, and so does importing
// members from an Excel workbook.

#include "foundation/ui/listwindow.h"

class QMenu;

class CHyxinxiView : public tavelro::ui::ListWindow
{
    Q_OBJECT
public:
    explicit CHyxinxiView(tavelro::Session &session, QWidget *parent = nullptr);

    // The list's opening and then its reminders.
    bool OnInitialUpdate();

    // The reminders narrow the list by their condition (an empty one takes it away again), on
    // top of the category or search.
    void showReminder(const tavelro::db::Sql &condition);

    void OnShowAll() override; // clears the category or search and the reminder
    // 从EXCEL导入: the chooser, the question, then the import under a please-wait box; it takes
    // the right 会员信息.
    void OnImportExcel();
    // 发送短信: every member the list shows, after the operator agreed, to the send dialog;
    // members without a phone of 11 characters are left out, or the operator mends them first.
    void OnGroupMessage();

    bool m_bShowAll = false; // all members, not only the newest
    tavelro::db::Sql m_strTixing; // the reminder's condition

    QPushButton *m_btnSendSms = nullptr; // 发送短信: disabled while nothing can send
    QPushButton *m_btnImportExport = nullptr; // ▲导入与导出
    QPushButton *m_btnTixing = nullptr; // ▲会员提醒
    QMenu *m_mnuTixing = nullptr;
    QMenu *m_mnuImportExport = nullptr;
    QLabel *m_stcNewest = nullptr;

protected:
    bool checkRecordRight() override;
    QList<tavelro::ui::ListColumn> columns() const override;
    tavelro::db::Sql selectPart() const override;
    tavelro::db::Sql narrowPart() const override;
    QString keyColumn() const override;
    QList<tavelro::ui::TreeCategory> treeCategories() const override;
    void addRecord() override;
    bool editRecord(qint64 key) override;
    QString deleteQuestion() const override;
    int nameColumn() const override { return 4; }
    QString deleteRecord(qint64 key) override;
    QString searchKind() const override;
    QList<tavelro::ui::ExportColumn> exportColumns() const override;
    int helpTopic() const override { return 9; }

private:
};
