// The member operations' shared part on a bare dialog: Return never closes it, the typed card,
// the picker and the scan load a member, a failed lookup keeps the member loaded, and view mode
// prints and voids through its pop-up.

#include "tests/accounts/operatorfixture.h"

#include "accounts/windows/wxsaomiaodlg.h"
#include "foundation/ui/xuanzedlg.h"
#include "members/windows/memberopform.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tavelro;
using namespace tavelro::members;
using namespace Qt::StringLiterals;

namespace {

// A dialog with the controls a member operation hands to the form; its OK accepts.
struct Host
{
    // Declared first because members are built in declaration order, so every widget below gets a
    // parent that already exists; the dialog then owns the widgets.
    QDialog dialog;
    QLineEdit *card = new QLineEdit(&dialog);
    QLineEdit *amount = new QLineEdit(&dialog);
    QCheckBox *scan = new QCheckBox(&dialog);
    QPushButton *ok = new QPushButton(u"OK"_s, &dialog);
    QLabel *ming = new QLabel(&dialog);
    QLabel *status = new QLabel(&dialog);
    QLabel *yufu = new QLabel(&dialog);
    QDateEdit *expiry = new QDateEdit(&dialog);
    // Built after `card` and `ok` because it takes both of them; moving it above them would hand
    // it uninitialised pointers.
    MemberOpForm form { test::OperatorFixture::session(), &dialog, card, ok };
    // Collects every member the form reports through `memberLoaded`, so the tests can count loads,
    // including ones that must not happen.
    QList<MemberCard> loaded;

    Host()
    {
        auto *layout = new QVBoxLayout(&dialog);
        for (QWidget *w : std::initializer_list<QWidget *> { card, amount, scan, ok, ming, status,
                                                             yufu, expiry })
            layout->addWidget(w);
        // As the default button, `ok` would normally be pressed by Return anywhere in the dialog;
        // `typedCard` checks that the form stops this.
        ok->setDefault(true);
        // A press accepts the dialog, so `result()` equal to Accepted shows that `ok` was really
        // pressed, and 0 shows it never was.
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        form.fields.ming = ming;
        form.fields.status = status;
        form.fields.yufu = yufu;
        form.fields.expiry = expiry;
        form.setAmountField(amount);
        form.setScanBox(scan);
        form.memberLoaded = [this](const MemberCard &m) { loaded.append(m); };
        // Starts disabled so that `typedCard` can see that loading a member enables the expiry
        // editor.
        expiry->setEnabled(false);
        dialog.show();
    }

    // Moves focus into the field before pressing Return, so the key reaches the field as it would
    // from the keyboard.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

struct Fixture : test::OperatorFixture
{
    // The base fixture is built before this member, so `conn` and `service` are already usable
    // when the card type row is inserted.
    qint64 lid = conn.Insert(
        u"hy_hylei"_s,
        { { "userid", service.userid }, { "ming", u"次卡"_s }, { "jici", 1 }, { "daoqi", 1 } });
    // Each member gets a prepaid amount of 5 and the holder name "持卡人" plus the card number, which
    // the tests later read back from the labels.
    qint64 addMember(const QString &card, const QDate &expiry)
    {
        return conn.Insert(u"hy_hy"_s,
                           { { "userid", service.userid },
                             { "lid", lid },
                             { "bianhao", card },
                             { "ming", u"持卡人"_s + card },
                             { "yufu", QVariant::fromValue(Decimal::fromInt(5)) },
                             { "daoqi", expiry } });
    }
};

// Reads the WindowText role, which holds the colour the tests compare with `AlertColor` and
// `ValidColor`.
QColor textColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class TestMemberOpForm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }

    void typedCard()
    {
        Fixture f;
        // An expiry of yesterday makes the status read "到期" in the alert colour; `pickerAndScan`
        // uses today and gets "正常".
        const QDate expiry = QDate::currentDate().addDays(-1);
        const qint64 hyid = f.addMember(u"K01"_s, expiry);
        Host h;

        // Return anywhere, also on the default button, neither closes nor presses anything.
        h.ok->setFocus();
        QTest::keyClick(h.ok, Qt::Key_Return);
        h.type(h.amount, u"12"_s);
        QVERIFY(h.dialog.isVisible());
        // A result of 0 is Rejected, so neither Return press accepted the dialog.
        QCOMPARE(h.dialog.result(), 0);

        h.type(h.card, u"K01"_s);
        QVERIFY(h.dialog.isVisible());
        QCOMPARE(h.form.hyid(), hyid);
        QCOMPARE(h.loaded.size(), 1);
        QCOMPARE(h.ming->text(), u"持卡人K01"_s);
        QCOMPARE(h.yufu->text(), u"5"_s);
        QCOMPARE(h.status->text(), u"到期"_s);
        QCOMPARE(textColour(h.status), MemberOpForm::AlertColor);
        QVERIFY(h.expiry->isEnabled());
        QCOMPARE(h.expiry->date(), expiry);
        // The card text stays selected after a load, so the next typing replaces it.
        QCOMPARE(h.card->selectedText(), u"K01"_s);

        // Nothing found: the member stays, but the field no longer shows its card.
        h.type(h.card, u"K404"_s);
        QCOMPARE(h.form.hyid(), hyid);
        QCOMPARE(h.loaded.size(), 1);
        QCOMPARE(h.ming->text(), u"持卡人K01"_s);
        QVERIFY(h.form.shownCard() != h.form.member()->kahao);
        // A failed lookup shows no message box at all.
        QVERIFY(f.seams.messages.isEmpty());

        // Blanks typed at the ends are no part of the number; the field then shows the card.
        h.type(h.card, u" K01\t"_s);
        QCOMPARE(h.loaded.size(), 2);
        QCOMPARE(h.form.shownCard(), u"K01"_s);
        QCOMPARE(h.form.shownCard(), h.form.member()->kahao);
    }

    void pickerAndScan()
    {
        Fixture f;
        const qint64 one = f.addMember(u"K01"_s, QDate::currentDate());
        f.addMember(u"K02"_s, QDate::currentDate());
        Host h;
        // This preset text becomes the picker's search text, which the scripted dialog checks.
        h.card->setText(u"王"_s);
        f.seams.scriptDialog([&](QDialog *d) {
            auto *picker = qobject_cast<CXuanzeDlg *>(d);
            if (!picker)
                return int(QDialog::Rejected);
            // The QCOMPARE calls sit inside a void lambda because a failing QCOMPARE returns from
            // its function, and the outer lambda must return an int.
            [&] {
                QCOMPARE(picker->m_strMode, u"选择会员"_s);
                QCOMPARE(picker->m_strSubMode, u"dlg"_s);
                QCOMPARE(picker->m_strSearch, u"王"_s);
                QCOMPARE(picker->m_arrFields.size(), 6);
                QCOMPARE(picker->m_nFields, 6);
            }();
            // The picker reports the chosen member as the text of its `hyid`, which the form then
            // loads.
            picker->m_strId = QString::number(one);
            return int(QDialog::Accepted);
        });
        h.form.pick();
        QCOMPARE(h.form.hyid(), one);
        QCOMPARE(h.card->text(), u"K01"_s);
        QCOMPARE(h.status->text(), u"正常"_s);
        QCOMPARE(textColour(h.status), MemberOpForm::ValidColor);

        // Ticking the scan box, and a click into the card field while it is ticked, scan.
        QString kind;
        auto scanned = [&](const QString &card) {
            // Captures `card` by value because the parameter is gone once `scanned` returns;
            // `kind` is captured by reference so the test can read it afterwards.
            return [&kind, card](QDialog *d) {
                auto *scan = qobject_cast<CWxSaomiaoDlg *>(d);
                if (!scan)
                    return int(QDialog::Rejected);
                kind = scan->m_strLei;
                scan->m_strBianhao = card;
                return int(QDialog::Accepted);
            };
        };
        f.seams.scriptDialog(scanned(u"K02"_s));
        h.scan->click();
        QCOMPARE(kind, u"tavelro"_s);
        QCOMPARE(h.card->text(), u"K02"_s);
        QCOMPARE(h.ming->text(), u"持卡人K02"_s);
        f.seams.scriptDialog(scanned(u"K01"_s));
        QTest::mouseClick(h.card, Qt::LeftButton);
        QCOMPARE(h.form.hyid(), one);
        // Three dialogs ran: the picker and two scans.
        QCOMPARE(f.seams.dialogsRun.size(), 3);
    }

    void viewMode()
    {
        Fixture f;
        const qint64 hyid = f.addMember(u"K01"_s, QDate::currentDate());
        // This operation row is what `loadView` reads: its `jine` of 300 shows in the amount
        // field, and its card owner fills the card field.
        f.conn.Insert(u"hy_caiwumx"_s,
                      { { "userid", f.service.userid },
                        { "hyid", hyid },
                        { "bianhao", u"XK1"_s },
                        { "lei", u"续卡"_s },
                        { "jine", QVariant::fromValue(Decimal::fromInt(300)) },
                        { "mingxi", QVariant::fromValue(Decimal::fromInt(10)) } });
        Host h;
        // Starts false so the first void attempt is refused; it is set to true later to reach the
        // confirmation.
        bool allow = false;
        QStringList done;
        h.form.allowVoid = [&] { return allow; };
        h.form.print = [&](const StoredOperation &op) { done << u"print "_s + op.bianhao; };
        h.form.voidOperation = [&](const StoredOperation &op) -> std::optional<QString> {
            done << u"void "_s + op.bianhao;
            // Returning no text counts as success here, which leads to the "已删除" message and the
            // accepted dialog.
            return std::nullopt;
        };
        QVERIFY(h.form.loadView(u"XK1"_s));
        QCOMPARE(h.ok->text(), u"打印/作废"_s);
        QVERIFY(h.card->isReadOnly() && h.amount->isReadOnly() && !h.scan->isEnabled());
        QCOMPARE(h.card->text(), u"K01"_s);
        QCOMPARE(h.amount->text(), u"300"_s);
        // Return in the card field looks nothing up in view mode.
        h.type(h.card, u"K01"_s);
        QCOMPARE(h.loaded.size(), 1);

        QVERIFY(h.form.handleViewOk());
        // Polls until the menu shows, since it may not be visible the moment `handleViewOk`
        // returns.
        QTRY_VERIFY(h.form.viewMenu()->isVisible());
        // `QRect::bottom` is top plus height minus 1, so adding 1 makes the menu end exactly on
        // the button's top edge, with the menu sitting just above the button.
        QCOMPARE(h.form.viewMenu()->geometry().bottomLeft() + QPoint(0, 1),
                 h.ok->mapToGlobal(QPoint(0, 0)));
        h.form.viewMenu()->hide();
        h.form.printAction()->trigger();
        QCOMPARE(done, QStringList { u"print XK1"_s });

        h.form.voidAction()->trigger();
        QCOMPARE(f.seams.texts(), QStringList { u"该操作不允许作废!"_s });
        allow = true;
        // The first confirmation is answered No, so `voidOperation` is not called and the dialog
        // stays open.
        f.seams.answer(platform::IdNo);
        h.form.voidAction()->trigger();
        QCOMPARE(done.size(), 1);
        QVERIFY(h.dialog.isVisible());
        h.form.voidAction()->trigger();
        QCOMPARE(done.last(), u"void XK1"_s);
        // `mid(1)` skips the earlier refusal message.
        QCOMPARE(f.seams.texts().mid(1),
                 (QStringList { u"确定要作废该操作流水吗?"_s, u"确定要作废该操作流水吗?"_s,
                                u"该操作流水已删除!"_s }));
        QCOMPARE(h.dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestMemberOpForm)
#include "tst_memberopform.moc"
