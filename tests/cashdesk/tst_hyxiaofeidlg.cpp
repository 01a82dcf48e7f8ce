// The checkout dialog without a screen, on both back ends: a sale made with the keyboard alone,
// the rules of the line grid, the refusals that keep every line, the confirmation's top-up, and a
// stored sale of 30 lines shown, reprinted on receipt paper and voided from the stock movements.

#include "deskfixture.h"

#include "accounts/windows/yzmdlg.h"
#include "cashdesk/engine/kinds.h"
#include "cashdesk/engine/sale.h"
#include "cashdesk/windows/hyczxfdlg.h"
#include "cashdesk/windows/hyxiaofeidlg.h"
#include "cashdesk/windows/registration.h"
#include "documents/numbers.h"
#include "foundation/ui/edits.h"
#include "foundation/ui/grid.h"
#include "foundation/ui/iconbutton.h"
#include "goods/engine/goodscategories.h"
#include "goods/engine/goodsitems.h"
#include "goods/windows/documentopeners.h"
#include "goods/windows/linegrid.h"
#include "members/engine/cardtypes.h"
#include "members/windows/memberopform.h"
#include "tests/support/listwindows.h"
#include "tests/support/pdfprinter.h"
#include "tests/support/widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>

using namespace tavelro;
using Col = CHyxiaofeiDlg::Column;

namespace {

const QString ReceiptQuestion = u"交易完成,是否打印小票?"_s;

Decimal dec(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

// A stored-value card with a discount of 85 holding 100.75, rice (code 6901, 10 a bag) kept in
// stock, and a car wash that is not.
struct Sale : test::DeskFixture
{
    Sale()
    {
        logIn(Administrator);
        lid = addCardType(u"储值卡"_s, { { "chongzhi", 1 }, { "zhekou", 1 } });
        conn.Insert(u"hy_hyzhekou"_s,
                    { { "userid", userid }, { "lid", lid }, { "zhekou", qv(dec("85")) } });
        hyid = Shop::addMember(lid, u"K001"_s,
                         { { "ming", u"王小明"_s },
                           { "dianhua", u"13800000001"_s },
                           { "yufu", qv(dec("100.75")) } });
        rice = goods(u"大米"_s, u"6901"_s, "10", true);
        wash = goods(u"洗车"_s, u"9001"_s, "30", false);
        conn.Insert(u"hy_kucun"_s, { { "userid", userid }, { "spid", rice }, { "kucun", qv(dec("50")) } });
        conn.Insert(u"hy_ckkucun"_s, { { "userid", userid },
                                       { "spid", rice },
                                       { "did", did },
                                       { "ckkucun", qv(dec("50")) } });
        setOption(u"xiaofei"_s, u"结账发送短信"_s, false);
    }

    static QVariant qv(const Decimal &d) { return QVariant::fromValue(d); }

    qint64 goods(const QString &ming, const QString &code, const char *price, bool kept)
    {
        return conn.Insert(u"hy_shangpin"_s, { { "userid", userid },
                                               { "ming", ming },
                                               { "bianma", code },
                                               { "danwei", u"袋"_s },
                                               { "jia", qv(dec(price)) },
                                               { "jiru", kept ? 1 : 0 } });
    }

    QString balance()
    {
        return conn.GetRecordset(db::Sql("select yufu from hy_hy where hyid=?", { hyid }))
            .decimal(u"yufu")
            .toPlainText();
    }
    QString riceStock()
    {
        return conn.GetRecordset(db::Sql("select ckkucun from hy_ckkucun where spid=?", { rice }))
            .decimal(u"ckkucun")
            .toPlainText();
    }
    qint64 journalRows()
    {
        return count(db::Sql("select count(*) n from hy_caiwumx where userid=?", { userid }));
    }
    int counter() { return documents::readCounter(conn, userid, cashdesk::kinds::Sale); }

    // The confirmation: 结账 pressed from the keyboard; the top-up question answered as scripted.
    void confirmWithKeys(QStringList *shown = nullptr)
    {
        seams.scriptDialog([shown](QDialog *d) {
            auto *dlg = qobject_cast<CHyczxfDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            if (shown)
                *shown = QStringList { dlg->m_edtHeji->text(), dlg->m_edtZhekou->text(),
                                       dlg->m_edtYingshou->text(), dlg->m_edtYue->text(),
                                       dlg->m_edtZhekou->isVisibleTo(dlg) ? u"discount"_s
                                                                          : u"no discount"_s };
            QTest::keyClick(dlg->m_btnOk, Qt::Key_Space);
            return dlg->result() == QDialog::Accepted ? int(QDialog::Accepted)
                                                      : int(QDialog::Rejected);
        });
    }

    qint64 lid = 0;
    qint64 hyid = 0;
    qint64 rice = 0;
    qint64 wash = 0;
};

QStringList line(const CHyxiaofeiDlg &dlg, int row)
{
    QStringList texts;
    for (int col = 0; col < Col::ColumnCount; ++col)
        if (col != Col::ColSpid)
            texts << dlg.m_grid->text(row, col);
    return texts;
}

QStringList allLines(const CHyxiaofeiDlg &dlg)
{
    QStringList rows;
    for (int row = 0; row < dlg.m_grid->rowCount(); ++row)
        rows << line(dlg, row).join(u'|');
    return rows;
}

void lookUp(CHyxiaofeiDlg &dlg, const QString &card)
{
    dlg.m_edtKahao->setText(card);
    QTest::keyClick(dlg.m_edtKahao, Qt::Key_Return);
}

void addByCode(CHyxiaofeiDlg &dlg, const QString &code)
{
    dlg.m_edtShangpin->setText(code);
    QTest::keyClick(dlg.m_edtShangpin, Qt::Key_Return);
}

// The dialog opened for K001 with a bag of rice on the first line.
bool riceForK001(CHyxiaofeiDlg &dlg)
{
    if (!dlg.initialise())
        return false;
    lookUp(dlg, u"K001"_s);
    addByCode(dlg, u"6901"_s);
    return true;
}

// Opens the grid's own editor on a cell, its text selected.
CShuziEdit *openCell(CHyxiaofeiDlg &dlg, int row, int col)
{
    dlg.show(); // the grid opens its editor only in a window on screen
    const QModelIndex index = dlg.m_grid->model()->index(row, col);
    dlg.m_grid->setCurrentIndex(index);
    dlg.m_grid->edit(index);
    CShuziEdit *editor = nullptr; // an editor closed before waits to be deleted
    for (CShuziEdit *edit : dlg.m_grid->findChildren<CShuziEdit *>())
        if (edit->isVisible())
            editor = edit;
    if (editor)
        editor->selectAll();
    return editor;
}

// Types into a cell through the grid's own editor, over the text it opens with, and commits it
// with 合计.
bool typeIntoCell(CHyxiaofeiDlg &dlg, int row, int col, const QString &text)
{
    CShuziEdit *editor = openCell(dlg, row, col);
    if (!editor)
        return false;
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
    dlg.m_btnTotals->click();
    return true;
}

void press(int key)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
}

} // namespace

class TestHyxiaofeiDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addBackendRows(); }
    void init() { test::skipRowWithoutServer(); }
    void initTestCase() { cashdesk::registerWindows(); }

    // A cashier with no mouse: the card by Return, the goods by its code and Return, the
    // quantity typed into the grid, Tab to OK and Space, 结账 in the confirmation, Yes to the
    // receipt. The sale lands whole and the dialog waits for the next member.
    void aSaleMadeWithTheKeyboardAlone()
    {
        Sale f;
        test::PdfPrinter pdf;
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        const QString number = dlg.m_stcBianhao->text();
        QVERIFY(number.startsWith(u"XF"_s));
        QCOMPARE(QApplication::focusWidget(), dlg.m_edtKahao);

        QTest::keyClicks(QApplication::focusWidget(), u"K001"_s);
        press(Qt::Key_Return);
        QCOMPARE(dlg.m_stcMing->text(), u"王小明"_s);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg.m_edtShangpin);
        QTest::keyClicks(QApplication::focusWidget(), u"6901"_s);
        press(Qt::Key_Return);
        QCOMPARE(line(dlg, 0), (QStringList { u"1"_s, u"大米"_s, u"袋"_s, u"1"_s, u"10"_s,
                                              u"85"_s, u"9"_s })); // 8.5 rounds up
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg.m_grid);
        QTest::keyClicks(QApplication::focusWidget(), u"3"_s); // opens the quantity's editor
        press(Qt::Key_Return);
        QCOMPARE(line(dlg, 0).mid(3), (QStringList { u"3"_s, u"10"_s, u"85"_s, u"26"_s }));
        QCOMPARE(dlg.m_gridTotals->text(0, Col::ColJine - 1), u"26"_s);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg.m_edtBeizhu);
        QTest::keyClicks(QApplication::focusWidget(), u"VIP"_s);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg.m_btnOk);
        QStringList confirmed;
        f.confirmWithKeys(&confirmed);
        press(Qt::Key_Space); // OK; yes to the receipt

        QCOMPARE(confirmed,
                 (QStringList { u"30"_s, u"85"_s, u"26"_s, u"74.75"_s, u"discount"_s }));
        QCOMPARE(f.seams.texts(), QStringList { ReceiptQuestion });
        QCOMPARE(f.balance(), u"74.75"_s);
        QCOMPARE(f.riceStock(), u"47"_s);
        const db::Recordset journal = f.conn.GetRecordset(db::Sql(
            "select bianhao,lei,jine,mingxi,beizhu from hy_caiwumx where hyid=?", { f.hyid }));
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal.text(u"bianhao"), number);
        QCOMPARE(journal.text(u"lei"), u"消费"_s);
        QCOMPARE(journal.decimal(u"jine").toPlainText(), u"26"_s);
        QCOMPARE(journal.text(u"beizhu"), u"VIP"_s);
        const db::Recordset stored = f.conn.GetRecordset(
            db::Sql("select shu,jia,zhekou,jine from hy_spxfmx where bianhao=?", { number }));
        QCOMPARE(stored.size(), 1);
        QCOMPARE((QStringList { stored.decimal(u"shu").toPlainText(),
                                stored.decimal(u"jia").toPlainText(),
                                stored.decimal(u"zhekou").toPlainText(),
                                stored.decimal(u"jine").toPlainText() }),
                 (QStringList { u"3"_s, u"10"_s, u"85"_s, u"26"_s }));
        QVERIFY(pdf.printed());
        test::expectInOrder(pdf.lines(), { u"单据编号:"_s + number, u"消费金额:26"_s,
                                           u"卡上余额(次):74.75"_s });

        // Ready for the next member, under the next number, with the card field to type in.
        QVERIFY(dlg.m_stcBianhao->text() != number);
        QVERIFY(dlg.m_edtKahao->text().isEmpty());
        QVERIFY(dlg.m_grid->text(0, Col::ColSpid).isEmpty());
        QCOMPARE(dlg.m_grid->rowCount(), CHyxiaofeiDlg::FirstLines);
        QVERIFY(!dlg.m_edtShangpin->isEnabled());
        QCOMPARE(QApplication::focusWidget(), dlg.m_edtKahao);
        QCOMPARE(dlg.result(), int(QDialog::Rejected)); // still open
    }

    // Leaving an edited cell: empty cells take their defaults, and only quantity, price and
    // discount make the amount, from the exact product rounded once; a typed amount stays.
    void leavingACellPricesTheLine_data()
    {
        QTest::addColumn<QStringList>("edits"); // column=text, in order
        QTest::addColumn<QStringList>("cells"); // quantity, price, discount, amount after them
        const auto c = [](int col, const QString &text) {
            return QString::number(col) + u'=' + text;
        };
        QTest::newRow("quantity") << QStringList { c(Col::ColShu, u"3"_s) }
                                  << QStringList { u"3"_s, u"10"_s, u"85"_s, u"26"_s };
        QTest::newRow("negative quantity: a return")
            << QStringList { c(Col::ColShu, u"-3"_s) }
            << QStringList { u"-3"_s, u"10"_s, u"85"_s, u"-26"_s };
        QTest::newRow("discount") << QStringList { c(Col::ColZhekou, u"50"_s) }
                                  << QStringList { u"1"_s, u"10"_s, u"50"_s, u"5"_s };
        QTest::newRow("price with decimals")
            << QStringList { c(Col::ColJia, u"9.99"_s), c(Col::ColShu, u"3"_s) }
            << QStringList { u"3"_s, u"9.99"_s, u"85"_s, u"25"_s }; // 25.4745
        QTest::newRow("emptied price") << QStringList { c(Col::ColJia, QString()) }
                                       << QStringList { u"1"_s, u"0"_s, u"85"_s, u"0"_s };
        QTest::newRow("emptied quantity") << QStringList { c(Col::ColShu, QString()) }
                                          << QStringList { u"1"_s, u"10"_s, u"85"_s, u"9"_s };
        QTest::newRow("a minus alone shows 0")
            << QStringList { c(Col::ColShu, u"-"_s) }
            << QStringList { u"-"_s, u"10"_s, u"85"_s, u"0"_s };
        QTest::newRow("typed amount stays")
            << QStringList { c(Col::ColJine, u"7"_s) }
            << QStringList { u"1"_s, u"10"_s, u"85"_s, u"7"_s };
        QTest::newRow("typed amount, then quantity")
            << QStringList { c(Col::ColJine, u"7"_s), c(Col::ColShu, u"2"_s) }
            << QStringList { u"2"_s, u"10"_s, u"85"_s, u"17"_s };
    }
    void leavingACellPricesTheLine()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, cells);
        Sale f;
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(riceForK001(dlg));
        for (const QString &edit : edits) {
            const int col = edit.section(u'=', 0, 0).toInt();
            QVERIFY(typeIntoCell(dlg, 0, col, edit.section(u'=', 1)));
        }
        QCOMPARE(line(dlg, 0).mid(3), cells);
        QCOMPARE(dlg.m_gridTotals->text(0, Col::ColJine - 1), cells.last());
    }

    // A text put into a cell by the input method: one that is no figure is refused whole by the
    // cell's editor, which tells what it takes, and the line stays as it was; an emptied cell
    // takes its default; a lone minus sign stands in the cell and is refused at OK by its row
    // and column, never posted as 0 (a price of "-" gave the goods away).
    void aCellTakesOnlyAFigure_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("text"); // empty: the cell emptied
        QTest::addColumn<bool>("told");
        QTest::addColumn<QString>("outcome"); // the line posted, or the refusal
        const QString asAdded = u"1|10|85|9"_s;
        const std::tuple<int, QString, QString, QString> columns[] = {
            { Col::ColShu, u"数量"_s, u"1|10|85|9"_s, u"7|10|85|60"_s },
            { Col::ColJia, u"单价"_s, u"1|0|85|0"_s, u"1|7|85|6"_s },
            { Col::ColZhekou, u"折扣"_s, u"1|10|100|10"_s, u"1|10|7|1"_s },
            { Col::ColJine, u"金额"_s, u"1|10|85|0"_s, u"1|10|85|7"_s },
        };
        for (const auto &[col, name, emptied, seven] : columns) {
            for (const QString &text : { u"１２"_s, u"NaN"_s, u"1e5"_s })
                QTest::addRow("%s \"%s\"", qPrintable(name), qPrintable(text))
                    << col << text << true << asAdded;
            QTest::addRow("%s \"-\"", qPrintable(name))
                << col << u"-"_s << false << u"错误:第1行,大米"_s + name + u"不是有效的数字!"_s;
            QTest::addRow("%s emptied", qPrintable(name)) << col << QString() << false << emptied;
            QTest::addRow("%s 7", qPrintable(name)) << col << u"7"_s << false << seven;
        }
    }
    void aCellTakesOnlyAFigure()
    {
        QFETCH(int, col);
        QFETCH(QString, text);
        QFETCH(bool, told);
        QFETCH(QString, outcome);
        Sale f;
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(riceForK001(dlg));
        CShuziEdit *editor = openCell(dlg, 0, col);
        QVERIFY(editor);
        test::commitText(editor, text);
        QCOMPARE(editor->shownTip().isEmpty(), !told);
        dlg.m_btnTotals->click();
        f.confirmWithKeys();
        f.seams.answer(platform::IdNo); // no receipt

        dlg.OnOK();
        if (outcome.startsWith(u"错误:"_s)) {
            QCOMPARE(f.seams.texts(), QStringList { outcome });
            QCOMPARE(f.journalRows(), 0);
            return;
        }
        QCOMPARE(f.seams.texts(), QStringList { ReceiptQuestion });
        const db::Recordset stored = f.conn.GetRecordset(
            db::Sql("select shu,jia,zhekou,jine from hy_spxfmx where hyid=?", { f.hyid }));
        QCOMPARE(stored.size(), 1);
        QCOMPARE((QStringList { stored.decimal(u"shu").toPlainText(),
                                stored.decimal(u"jia").toPlainText(),
                                stored.decimal(u"zhekou").toPlainText(),
                                stored.decimal(u"jine").toPlainText() })
                     .join(u'|'),
                 outcome);
    }

    // Ctrl+V into a cell's editor pastes as the field's menu does; a paste it refuses leaves the
    // cell as it was, and the editor tells why.
    void ctrlVIntoACell_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QStringList>("cells"); // quantity and amount after 合计
        QTest::newRow("25") << u"25"_s << QString() << QStringList { u"25"_s, u"213"_s };
        QTest::newRow("thirty digits") << u"123456789012345678901234567890"_s << u"数值超出范围!"_s
                                       << QStringList { u"1"_s, u"9"_s };
        QTest::newRow("two lines")
            << u"2\n5"_s << u"只能输入数字,小数不超过5位"_s << QStringList { u"1"_s, u"9"_s };
    }
    void ctrlVIntoACell()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, tip);
        QFETCH(QStringList, cells);
        Sale f;
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(riceForK001(dlg));
        CShuziEdit *editor = openCell(dlg, 0, Col::ColShu);
        QVERIFY(editor);
        QApplication::clipboard()->setText(clipboard);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->shownTip(), tip);
        dlg.m_btnTotals->click();
        QCOMPARE(
            (QStringList { dlg.m_grid->text(0, Col::ColShu), dlg.m_grid->text(0, Col::ColJine) }),
            cells);
        QVERIFY(f.seams.messages.isEmpty());
    }

    // Digits typed past the limit (a barcode scanned into the quantity) are not kept cut short:
    // the cell keeps what it held and the line is named by its row and the column typed into,
    // however the edit ends, and OK stops there without a confirmation. Mended before the edit
    // ends, the figure stands.
    void digitsPastTheLimitAreNamed_data()
    {
        QTest::addColumn<QString>("end"); // how the edit ends
        QTest::newRow("合计") << u"totals"_s;
        QTest::newRow("Return") << u"return"_s;
        QTest::newRow("focus elsewhere") << u"focus"_s;
        QTest::newRow("OK") << u"ok"_s;
        QTest::newRow("mended, then 合计") << u"mended"_s;
    }
    void digitsPastTheLimitAreNamed()
    {
        QFETCH(QString, end);
        Sale f;
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(riceForK001(dlg));
        CShuziEdit *editor = openCell(dlg, 0, Col::ColShu);
        QVERIFY(editor);
        QTest::keyClicks(editor, u"123456789012345678901"_s);
        QCOMPARE(editor->text(), u"123456789"_s);
        QCOMPARE(editor->shownTip(), u"数值超出范围!"_s);
        QStringList confirmation;
        f.confirmWithKeys(&confirmation);
        if (end == u"mended"_s) {
            QTest::keyClick(editor, Qt::Key_Backspace);
            QTest::keyClicks(editor, u"5"_s);
            dlg.m_btnTotals->click();
            QVERIFY(f.seams.messages.isEmpty());
            QCOMPARE(dlg.m_grid->text(0, Col::ColShu), u"123456785"_s);
            return;
        }
        if (end == u"totals"_s) {
            dlg.m_btnTotals->click();
        } else if (end == u"return"_s) {
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (end == u"focus"_s) {
            QApplication::setActiveWindow(&dlg);
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            editor->setFocus();
            dlg.m_edtBeizhu->setFocus();
        } else {
            dlg.OnOK();
        }
        const QString named = u"错误:第1行,大米数量数值超出范围!"_s;
        QTRY_COMPARE(f.seams.texts(), QStringList { named });
        QCOMPARE(f.seams.messages.first().caption, u"报错信息"_s);
        QCOMPARE(line(dlg, 0).mid(3), (QStringList { u"1"_s, u"10"_s, u"85"_s, u"9"_s }));
        QVERIFY(confirmation.isEmpty());
        QCOMPARE(f.journalRows(), 0);
    }

    // A thirteenth line grows the grid; a deleted line takes its row with it and the rows below
    // are numbered again; the last line left is emptied instead.
    void linesGrowAndAreNumberedAgain()
    {
        Sale f;
        QList<qint64> spids { f.rice };
        for (int i = 2; i <= 13; ++i)
            spids << f.goods(u"商品%1"_s.arg(i), u"C%1"_s.arg(i), "1", false);
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        lookUp(dlg, u"K001"_s);
        dlg.m_chkQuanxuan->click();
        dlg.m_btnAddChecked->click();
        QCOMPARE(dlg.m_grid->rowCount(), 14); // 13 goods and the wash
        QCOMPARE(dlg.m_grid->text(12, Col::ColNumber), u"13"_s);
        QCOMPARE(dlg.m_gridTotals->text(0, Col::ColShu - 1), u"14"_s);

        dlg.m_grid->setCurrentRow(0);
        dlg.m_btnDeleteRow->click();
        QCOMPARE(dlg.m_grid->rowCount(), 13);
        QCOMPARE(dlg.m_grid->text(0, Col::ColName), u"洗车"_s);
        for (int row = 0; row < dlg.m_grid->rowCount(); ++row)
            QCOMPARE(dlg.m_grid->text(row, Col::ColNumber), QString::number(row + 1));
        QCOMPARE(dlg.m_gridTotals->text(0, Col::ColShu - 1), u"13"_s);

        // The next goods goes into the first row without goods.
        addByCode(dlg, u"6901"_s);
        QCOMPARE(dlg.m_grid->text(13, Col::ColName), u"大米"_s);
        QCOMPARE(dlg.m_grid->rowCount(), 14);
    }

    // Every refusal is shown alone and leaves the dialog as it was: the lines, the member, the
    // number; nothing is written, numbered or taken from stock. A line's own figures are refused
    // in its row before the confirmation opens, so no top-up is offered for them.
    void aRefusalKeepsEveryLine_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // empty: the database's error
        QTest::addColumn<bool>("confirmed"); // the confirmation opened before the refusal
        QTest::newRow("stale card") << u"stale"_s << members::kNoMember << false;
        QTest::newRow("card voided meanwhile")
            << u"void"_s << cashdesk::kSaleCardExpiredOrVoid << true;
        QTest::newRow("card expired yesterday")
            << u"expired"_s << cashdesk::kSaleCardExpiredOrVoid << false;
        QTest::newRow("goods deleted meanwhile")
            << u"goods gone"_s << u"错误:第2行,洗车"_s + cashdesk::kSaleGoodsGone << true;
        QTest::newRow("quantity 0")
            << u"quantity 0"_s << u"错误:第1行,大米"_s + cashdesk::kSaleQuantityZero << false;
        QTest::newRow("13 at a price of -5")
            << u"negative price"_s << u"错误:第1行,大米"_s + cashdesk::kSalePriceNegative << false;
        QTest::newRow("negative discount")
            << u"negative discount"_s << u"错误:第1行,大米"_s + cashdesk::kSaleDiscountNegative
            << false;
        QTest::newRow("amount against its quantity")
            << u"amount sign"_s << u"错误:第2行,洗车"_s + cashdesk::kSaleAmountSign << false;
        QTest::newRow("an amount beyond the limit")
            << u"huge"_s << u"错误:第1行,大米金额数值超出范围!"_s << false;
        QTest::newRow("no lines left") << u"deleted"_s << cashdesk::kSaleNoLines << false;
        QTest::newRow("member update fails") << u"trigger"_s << QString() << true;
    }
    void aRefusalKeepsEveryLine()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(bool, confirmed);
        Sale f;
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(riceForK001(dlg));
        addByCode(dlg, u"9001"_s);
        if (fault == u"stale"_s) {
            lookUp(dlg, u"K999"_s); // no such card: the member stays loaded
        } else if (fault == u"void"_s) {
            f.conn.ExecuteSql(db::Sql("update hy_hy set zuofei=1 where hyid=?", { f.hyid }));
        } else if (fault == u"expired"_s) {
            f.conn.ExecuteSql(db::Sql("update hy_hylei set daoqi=1 where lid=?", { f.lid }));
            f.conn.ExecuteSql(db::Sql("update hy_hy set daoqi=? where hyid=?",
                                      { f.Now.date().addDays(-1), f.hyid }));
            lookUp(dlg, u"K001"_s);
            QCOMPARE(dlg.m_stcZhuangtai->text(), u"到期"_s);
        } else if (fault == u"goods gone"_s) {
            f.conn.ExecuteSql(db::Sql("delete from hy_shangpin where spid=?", { f.wash }));
        } else if (fault == u"quantity 0"_s) {
            QVERIFY(typeIntoCell(dlg, 0, Col::ColShu, u"0"_s));
        } else if (fault == u"negative price"_s) {
            QVERIFY(typeIntoCell(dlg, 0, Col::ColShu, u"13"_s));
            QVERIFY(typeIntoCell(dlg, 0, Col::ColJia, u"-5"_s));
        } else if (fault == u"negative discount"_s) {
            QVERIFY(typeIntoCell(dlg, 0, Col::ColZhekou, u"-85"_s));
        } else if (fault == u"amount sign"_s) {
            QVERIFY(typeIntoCell(dlg, 1, Col::ColJine, u"-30"_s));
        } else if (fault == u"huge"_s) {
            // 85 % of 1000 × 92,233,620: within the money type, far beyond a figure's limit.
            QVERIFY(typeIntoCell(dlg, 0, Col::ColShu, u"92233620"_s));
            QVERIFY(typeIntoCell(dlg, 0, Col::ColJia, u"1000"_s));
            QCOMPARE(dlg.m_grid->text(0, Col::ColJine), u"78398577000"_s);
        } else if (fault == u"deleted"_s) {
            dlg.m_grid->setCurrentRow(0);
            dlg.m_btnDeleteRow->click();
            dlg.m_btnDeleteRow->click();
        } else {
            f.refuse(u"hy_hy"_s, u"update"_s);
        }
        QVERIFY(f.seams.messages.isEmpty());
        QStringList confirmation;
        f.confirmWithKeys(&confirmation);
        const QStringList shown = allLines(dlg)
            << dlg.m_edtKahao->text() << dlg.m_stcMing->text() << dlg.m_stcBianhao->text();
        const int counter = f.counter();

        dlg.OnOK();
        QCOMPARE(!confirmation.isEmpty(), confirmed);
        QCOMPARE(f.seams.messages.size(), 1);
        if (!message.isEmpty())
            QCOMPARE(f.seams.texts(), QStringList { message });
        if (message.startsWith(u"错误:"_s))
            QCOMPARE(f.seams.messages.first().caption, u"报错信息"_s);
        QCOMPARE(f.journalRows(), 0);
        QCOMPARE(f.balance(), u"100.75"_s);
        QCOMPARE(f.riceStock(), u"50"_s);
        QCOMPARE(f.counter(), counter);
        QCOMPARE(allLines(dlg)
                     << dlg.m_edtKahao->text() << dlg.m_stcMing->text()
                     << dlg.m_stcBianhao->text(),
                 shown);
    }

    // A line whose figures make more than the money type holds is named by its row as its cell
    // is left, with no totals shown, and OK refuses it there again without a confirmation.
    void aLineBeyondTheMoneyTypeIsNamedByItsRow()
    {
        Sale f;
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(riceForK001(dlg));
        QVERIFY(typeIntoCell(dlg, 0, Col::ColShu, u"999999999"_s));
        QVERIFY(f.seams.messages.isEmpty()); // 8,499,999,991.5: beyond the limit, not the type
        QVERIFY(typeIntoCell(dlg, 0, Col::ColJia, u"99999"_s));
        const QString named = u"错误:第1行,大米金额数值超出范围!"_s;
        QCOMPARE(f.seams.texts(), QStringList { named });
        QCOMPARE(f.seams.messages.first().caption, u"报错信息"_s);
        QCOMPARE(dlg.m_gridTotals->text(0, Col::ColJine - 1), QString());
        QStringList confirmation;
        f.confirmWithKeys(&confirmation);

        dlg.OnOK();
        QVERIFY(confirmation.isEmpty());
        QCOMPARE(f.seams.texts(), (QStringList { named, named }));
        QCOMPARE(f.journalRows(), 0);
    }

    // 结账 with a short balance asks to top up the shortfall: Yes posts the top-up and the sale
    // together, No keeps the confirmation open and posts nothing. A counted card is asked
    // nothing and is refused when its uses run short.
    void theConfirmationOffersTheTopUp_data()
    {
        QTest::addColumn<bool>("counted");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("balance");
        const QString question = u"卡上余额不足,是否充值16消费?"_s;
        QTest::newRow("topped up") << false << int(platform::IdYes)
                                   << QStringList { question, ReceiptQuestion } << u"0"_s;
        QTest::newRow("top-up declined") << false << int(platform::IdNo)
                                         << QStringList { question } << u"10"_s;
        QTest::newRow("counted, uses short")
            << true << int(platform::IdYes) << QStringList { cashdesk::kSaleUsesShort } << u"1"_s;
    }
    void theConfirmationOffersTheTopUp()
    {
        QFETCH(bool, counted);
        QFETCH(int, answer);
        QFETCH(QStringList, messages);
        QFETCH(QString, balance);
        Sale f;
        if (counted) {
            const qint64 lid = f.addCardType(u"次卡"_s, { { "jici", 1 } });
            f.conn.Insert(u"hy_hyjici"_s, { { "userid", f.userid },
                                            { "lid", lid },
                                            { "spid", f.rice },
                                            { "shu", Sale::qv(dec("10")) } });
            f.conn.ExecuteSql(db::Sql("update hy_hy set lid=?, yufu=? where hyid=?",
                                      { lid, Sale::qv(dec("1")), f.hyid }));
        } else {
            f.conn.ExecuteSql(
                db::Sql("update hy_hy set yufu=? where hyid=?", { Sale::qv(dec("10")), f.hyid }));
        }
        const qint64 rows = f.journalRows();
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(riceForK001(dlg));
        QVERIFY(typeIntoCell(dlg, 0, Col::ColShu, u"3"_s));
        QStringList shown;
        f.confirmWithKeys(&shown);
        f.seams.answer(answer);
        f.seams.answer(platform::IdNo); // no receipt

        dlg.OnOK();
        QCOMPARE(f.seams.texts(), messages);
        QCOMPARE(f.balance(), balance);
        if (counted) {
            QCOMPARE(shown, (QStringList { u"3"_s, u"100"_s, u"3"_s, u"-2"_s, u"no discount"_s }));
            QCOMPARE(f.journalRows(), rows);
        } else if (answer == platform::IdYes) {
            QCOMPARE(f.journalRows(), rows + 2);
            const db::Recordset topUp = f.conn.GetRecordset(
                db::Sql("select jine from hy_caiwumx where lei=? and hyid=?", { u"充值"_s, f.hyid }));
            QCOMPARE(topUp.decimal(u"jine").toPlainText(), u"16"_s);
        } else {
            QCOMPARE(f.journalRows(), rows);
            QCOMPARE(dlg.m_grid->text(0, Col::ColShu), u"3"_s);
        }
    }

    // Yes to the receipt at a workstation without a printer: the operator is told, and the sale
    // stands.
    void aReceiptWithoutAPrinterIsToldOf()
    {
        Sale f;
        const test::PrinterMissing missing;
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(riceForK001(dlg));
        f.confirmWithKeys();

        dlg.OnOK(); // yes to the receipt
        QCOMPARE(f.seams.texts(),
                 (QStringList { ReceiptQuestion, u"没有可用的打印机,无法打印小票!"_s }));
        QCOMPARE(f.journalRows(), 1);
        QVERIFY(dlg.m_edtKahao->text().isEmpty()); // ready for the next member
    }

    // With 验证会员 the member's phone gets a code first: a cancelled code posts nothing; without
    // messages to send (the SMS service off) the operator is told and the sale goes on.
    void theVerificationGate_data()
    {
        QTest::addColumn<int>("dxzt");
        QTest::addColumn<int>("codeDialog"); // how the code dialog ends; -1: not shown
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("posted");
        QTest::newRow("verified") << 1 << int(QDialog::Accepted)
                                  << QStringList { ReceiptQuestion } << true;
        QTest::newRow("code cancelled") << 1 << int(QDialog::Rejected) << QStringList {} << false;
        QTest::newRow("SMS switched off")
            << 0 << -1 << QStringList { members::kSmsSwitchedOff, ReceiptQuestion } << true;
    }
    void theVerificationGate()
    {
        QFETCH(int, dxzt);
        QFETCH(int, codeDialog);
        QFETCH(QStringList, messages);
        QFETCH(bool, posted);
        Sale f;
        f.setOption(u"xiaofei"_s, u"验证会员"_s, true);
        f.conn.ExecuteSql(
            db::Sql("update yonghu.yonghu set dxzt=? where yhid=?", { dxzt, f.userid }));
        f.conn.ExecuteSql(db::Sql("update duanxin.cangku set shu=? where yhid=?", { 5, f.userid }));
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(riceForK001(dlg));
        QString phone;
        if (codeDialog >= 0)
            f.seams.scriptDialog([&](QDialog *d) {
                auto *code = qobject_cast<CYzmDlg *>(d);
                phone = code ? code->m_strDianhua : QString();
                return codeDialog;
            });
        f.confirmWithKeys();
        f.seams.answer(platform::IdOk);
        f.seams.answer(platform::IdNo); // no receipt

        dlg.OnOK();
        QCOMPARE(f.seams.texts(), messages);
        if (codeDialog >= 0)
            QCOMPARE(phone, u"13800000001"_s);
        QCOMPARE(f.journalRows(), posted ? 1 : 0);
        QCOMPARE(dlg.m_grid->text(0, Col::ColSpid).isEmpty(), posted);
    }

    // A counted card: the list offers the goods its type counts, and goods no type counts are
    // refused as they are added.
    void aCountedCardTakesCountedGoods()
    {
        Sale f;
        const qint64 lid = f.addCardType(u"次卡"_s, { { "jici", 1 } });
        f.conn.Insert(u"hy_hyjici"_s,
                      { { "userid", f.userid }, { "lid", lid }, { "spid", f.rice } });
        f.Shop::addMember(lid, u"C001"_s, { { "ming", u"李四"_s } });
        CHyxiaofeiDlg dlg(f.session());
        QVERIFY(dlg.initialise());
        QCOMPARE(dlg.m_lstGoods->rowCount(), 2);
        lookUp(dlg, u"C001"_s);
        QCOMPARE(dlg.m_lstGoods->rowCount(), 1);
        QCOMPARE(dlg.m_lstGoods->text(0, 2), u"大米"_s);
        addByCode(dlg, u"9001"_s);
        QCOMPARE(f.seams.texts(), QStringList { u"洗车"_s + cashdesk::kSaleNotCountedGoods });
        QVERIFY(dlg.m_grid->text(0, Col::ColSpid).isEmpty());
        addByCode(dlg, u"6901"_s);
        QCOMPARE(line(dlg, 0).mid(1),
                 (QStringList { u"大米"_s, u"袋"_s, u"1"_s, u"10"_s, u"100"_s, u"10"_s }));
    }

    // The goods list is read as the dialog opens and kept from customer to customer: goods
    // written without a notice (at another workstation) wait for the next notice, goods saved in
    // the program show at once, and goods the operator has ticked stay ticked until the next
    // card. A counted card lists its type's goods alone, again when they change.
    void theGoodsListFollowsTheChangeNotices()
    {
        Sale f;
        db::Connection &conn = f.session().conn();
        members::CardTypeForm counted { .ming = u"次卡"_s,
                                        .zhekou = false,
                                        .jifen = false,
                                        .jici = true,
                                        .uses = u"10"_s,
                                        .price = u"100"_s,
                                        .countedGoods = { f.rice } };
        const qint64 lid = members::addCardType(f.conn, f.userid, counted).lid;
        f.Shop::addMember(lid, u"C001"_s, { { "ming", u"李四"_s } });
        const qint64 leiid = goods::addCategory(f.conn, f.userid, u"杂货"_s).leiid;
        const auto save = [&](const QString &ming) {
            goods::GoodsForm form;
            form.ming = ming;
            form.leiid = leiid;
            return goods::addGoods(conn, f.userid, form).ok();
        };
        CHyxiaofeiDlg dlg(f.session());
        const auto listed = [&] { return test::gridColumn(*dlg.m_lstGoods, 2); };
        QVERIFY(dlg.initialise());
        QCOMPARE(listed(), (QStringList { u"大米"_s, u"洗车"_s }));

        f.goods(u"面粉"_s, u"7001"_s, "5", false);
        lookUp(dlg, u"K001"_s);
        dlg.m_lstGoods->setChecked(0, true);
        lookUp(dlg, u"K001"_s);
        QCOMPARE(listed(), (QStringList { u"大米"_s, u"洗车"_s }));
        QVERIFY(dlg.m_goods->ticked().isEmpty());

        QVERIFY(save(u"酱油"_s));
        QCOMPARE(listed(), (QStringList { u"大米"_s, u"洗车"_s, u"面粉"_s, u"酱油"_s }));
        dlg.m_lstGoods->setChecked(1, true);
        QVERIFY(save(u"香醋"_s));
        QCOMPARE(listed().last(), u"香醋"_s);
        QCOMPARE(dlg.m_goods->ticked(), QList<qint64> { f.wash });
        lookUp(dlg, u"K001"_s);
        QVERIFY(dlg.m_goods->ticked().isEmpty());

        lookUp(dlg, u"C001"_s);
        QCOMPARE(listed(), QStringList { u"大米"_s });
        QVERIFY(save(u"食盐"_s));
        QCOMPARE(listed(), QStringList { u"大米"_s });
        counted.countedGoods.append(f.wash);
        QVERIFY(members::editCardType(conn, f.userid, lid, counted).ok());
        QCOMPARE(listed(), (QStringList { u"大米"_s, u"洗车"_s }));
        lookUp(dlg, u"K001"_s);
        QCOMPARE(listed().last(), u"食盐"_s);
    }

    // A sale of 30 lines opened from the stock movements: every line shown, the reprint on a
    // 58 mm and an 80 mm roll at 203 dpi with every line over its pages, and the void that gives
    // the card and the stock back.
    void aStoredSaleOfThirtyLines_data()
    {
        QTest::addColumn<test::Paper>("paper");
        QTest::newRow("58 mm") << test::Paper { { 58, 120 }, 0, 203 };
        QTest::newRow("80 mm") << test::Paper { { 80, 150 }, 0, 203 };
    }
    void aStoredSaleOfThirtyLines()
    {
        QFETCH(test::Paper, paper);
        Sale f;
        f.setOption(u"xiaofei"_s, u"允许作废"_s, true);
        cashdesk::SaleRequest request;
        request.hyid = f.hyid;
        request.shownCard = u"K001"_s;
        request.did = f.did;
        request.ygid = f.service.adminYgid;
        request.jingshou = f.service.adminYgid;
        QStringList names;
        for (int i = 1; i <= 30; ++i) {
            const QString name = i == 1 ? u"大米"_s : u"商品%1"_s.arg(i);
            const qint64 spid = i == 1 ? f.rice : f.goods(name, u"C%1"_s.arg(i), "1", false);
            names << name;
            request.lines.append({ QString::number(i), spid, name, u"1"_s, i == 1 ? u"10"_s : u"1"_s,
                                   u"100"_s, i == 1 ? u"10"_s : u"1"_s });
        }
        documents::DocumentNumber doc(cashdesk::kinds::Sale,
                                      QString::number(f.service.adminYgid));
        doc.open(f.conn, f.userid);
        const cashdesk::SaleResult posted
            = cashdesk::postSale(f.conn, f.userid, doc, request, false);
        QVERIFY2(!posted.refusal, qPrintable(posted.refusal.value_or(QString())));
        QCOMPARE(f.balance(), u"61.75"_s); // 100.75 - 39
        QCOMPARE(f.riceStock(), u"49"_s);

        test::PdfPrinter pdf(paper);
        bool checked = false;
        f.seams.scriptDialog([&](QDialog *d) {
            auto *dlg = qobject_cast<CHyxiaofeiDlg *>(d);
            if (!dlg || !dlg->initialise())
                return int(QDialog::Rejected);
            [&] {
                QCOMPARE(dlg->m_stcBianhao->text(), posted.bianhao);
                QCOMPARE(dlg->m_edtKahao->text(), u"K001"_s);
                QCOMPARE(dlg->m_btnOk->text(), u"打印/作废"_s);
                QCOMPARE(dlg->m_grid->rowCount(), 30);
                for (int row = 0; row < 30; ++row)
                    QCOMPARE(dlg->m_grid->text(row, Col::ColName), names.at(row));
                QCOMPARE(dlg->m_gridTotals->text(0, Col::ColJine - 1), u"39"_s);
                QVERIFY(!dlg->m_edtShangpin->isEnabled() && !dlg->m_lstGoods->isEnabled());
                QVERIFY(dlg->m_edtBeizhu->isReadOnly());
                dlg->OnOK();
                QVERIFY(dlg->m_form->viewMenu()->isVisible());
                dlg->m_form->printAction()->trigger();
                dlg->m_form->voidAction()->trigger(); // yes to the question
                checked = true;
            }();
            return dlg->result();
        });
        const goods::DocumentOpener open = goods::documentOpener(u"消费"_s);
        QVERIFY(open);
        open(f.session(), nullptr, posted.bianhao);
        QVERIFY(checked);

        QStringList expected { u"单据编号:"_s + posted.bianhao };
        expected << names;
        expected << u"消费金额:39"_s << u"卡上余额(次):61.75"_s;
        test::expectInOrder(pdf.lines(), expected);
        QVERIFY(pdf.pages() > 1);

        QCOMPARE(f.seams.texts(),
                 (QStringList { u"确定要作废该操作流水吗?"_s, u"该操作流水已删除!"_s }));
        QCOMPARE(f.journalRows(), 0);
        QCOMPARE(f.balance(), u"100.75"_s);
        QCOMPARE(f.riceStock(), u"50"_s);
    }
};

QTEST_MAIN(TestHyxiaofeiDlg)
#include "tst_hyxiaofeidlg.moc"
