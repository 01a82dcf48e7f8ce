/*
 * Builds the checkout confirmation dialog. The constructor lays out a member box of four labels
 * and a figures box of five caption and value rows, then wires 结账 to OnOK and 取消 to reject. The
 * caller sets the four member strings and passes a Confirmation through setConfirmation before
 * OnInitDialog runs, because OnInitDialog only copies those stored values into the widgets. OnOK
 * reads the shortfall from the stored Confirmation and leaves its decision in m_topUp, which the
 * caller reads after an accepted run.
 */
#include "hyczxfdlg.h"

#include "foundation/desktop/messagebox.h"
#include "foundation/ui/iconbutton.h"
#include "members/windows/memberopform.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace tavelro;
using namespace Qt::StringLiterals;

namespace {

// Builds a 宋体 font at the given point size. The figures use 18 points and their captions 13.
QFont songti(int points)
{
    QFont font(u"宋体"_s);
    font.setPointSize(points);
    return font;
}

// Changes one colour role in a copy of the widget's palette and writes the copy back, so every
// other role keeps its value.
void colour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

CHyczxfDlg::CHyczxfDlg(QWidget *parent)
    : ui::Dialog(parent)
{
    setWindowTitle(u"会员充值消费"_s);
    m_stcKahao = new QLabel(this);
    m_stcHylei = new QLabel(this);
    m_stcMing = new QLabel(this);
    m_stcDianhua = new QLabel(this);
    // The member's details use the valid colour, while the balance and the figures below use the
    // alert colour.
    for (QLabel *label : { m_stcKahao, m_stcHylei, m_stcMing, m_stcDianhua })
        colour(label, QPalette::WindowText, members::MemberOpForm::ValidColor);
    m_stcShengyu = new QLabel(this);
    m_edtHeji = new QLineEdit(this);
    m_edtZhekou = new QLineEdit(this);
    m_edtYingshou = new QLineEdit(this);
    m_edtYue = new QLineEdit(this);
    m_stcShengyu->setFont(songti(18));
    colour(m_stcShengyu, QPalette::WindowText, members::MemberOpForm::AlertColor);
    // The figures are read-only: the operator confirms them here and never edits them.
    for (QLineEdit *field : { m_edtHeji, m_edtZhekou, m_edtYingshou, m_edtYue }) {
        field->setReadOnly(true);
        field->setFont(songti(18));
        colour(field, QPalette::Text, members::MemberOpForm::AlertColor);
    }
    m_btnOk = new CIconButton(u"结账"_s, this);
    m_btnOk->SetIcon(166);
    m_btnOk->SetFlat(false);
    m_btnCancel = new CIconButton(u"取消"_s, this);
    m_btnCancel->SetFlat(false);

    auto *member = new QGroupBox(u"会员信息"_s, this);
    auto *memberGrid = new QGridLayout(member);
    memberGrid->addWidget(new QLabel(u"会员编号:"_s, this), 0, 0);
    memberGrid->addWidget(m_stcKahao, 0, 1);
    memberGrid->addWidget(new QLabel(u"会员卡类别:"_s, this), 0, 2);
    memberGrid->addWidget(m_stcHylei, 0, 3);
    memberGrid->addWidget(new QLabel(u"会员姓名:"_s, this), 1, 0);
    memberGrid->addWidget(m_stcMing, 1, 1);
    memberGrid->addWidget(new QLabel(u"联系电话:"_s, this), 1, 2);
    memberGrid->addWidget(m_stcDianhua, 1, 3);

    auto *checkout = new QGroupBox(u"结账信息"_s, this);
    auto *figures = new QGridLayout(checkout);
    // The discount caption is kept in a member so OnInitDialog can hide it together with its
    // field.
    m_stcZhekou = new QLabel(u"折    扣:"_s, this);
    const std::pair<QLabel *, QWidget *> rows[] = {
        { new QLabel(u"卡上金额(次):"_s, this), m_stcShengyu },
        { new QLabel(u"合计金额(次):"_s, this), m_edtHeji },
        { m_stcZhekou, m_edtZhekou },
        { new QLabel(u"应收金额(次):"_s, this), m_edtYingshou },
        { new QLabel(u"卡上余额(次):"_s, this), m_edtYue },
    };
    // Each pair fills one grid row in the array's order, with the caption in column 0 and the
    // value in column 1.
    int row = 0;
    for (const auto &[caption, value] : rows) {
        caption->setFont(songti(13));
        figures->addWidget(caption, row, 0);
        figures->addWidget(value, row++, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(member);
    layout->addWidget(checkout);
    layout->addLayout(buttons);

    connect(m_btnOk, &QPushButton::clicked, this, &CHyczxfDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CHyczxfDlg::setConfirmation(const cashdesk::Confirmation &confirmation)
{
    // The value is only stored here; nothing on screen changes until OnInitDialog reads it.
    m_confirmation = confirmation;
}

bool CHyczxfDlg::OnInitDialog()
{
    const cashdesk::Confirmation &c = m_confirmation;
    m_stcKahao->setText(m_strKahao);
    m_stcHylei->setText(m_strHylei);
    m_stcMing->setText(m_strMing);
    m_stcDianhua->setText(m_strDianhua);
    m_stcShengyu->setText(c.balance.toPlainText());
    m_edtHeji->setText(c.gross.toPlainText());
    // The discount is a plain number formatted by QString::number, unlike the money figures, which
    // use their own plain text.
    m_edtZhekou->setText(QString::number(c.discount));
    m_edtYingshou->setText(c.due.toPlainText());
    m_edtYue->setText(c.after.toPlainText());
    // A counted card has no discount row, so both the caption and the field are hidden.
    m_stcZhekou->setVisible(!c.counted);
    m_edtZhekou->setVisible(!c.counted);
    m_btnOk->setFocus();
    return true;
}

void CHyczxfDlg::OnOK()
{
    const Decimal shortfall = m_confirmation.shortfall();
    // Uses are never bought here: the posting refuses a counted card whose uses run short.
    if (shortfall.isZero() || m_confirmation.counted) {
        // Confirming without a top-up resets m_topUp to the empty Decimal, so no value left from
        // an earlier press reaches the caller.
        m_topUp = Decimal();
        accept();
        return;
    }
    if (!platform::msg::ask(u"卡上余额不足,是否充值"_s + shortfall.toPlainText() + u"消费?"_s,
                            this))
        return; // the operator may press 结账 again or cancel
    // Yes records exactly the shortfall named in the question as the agreed top-up. Nothing is
    // written by the dialog itself.
    m_topUp = shortfall;
    accept();
}
