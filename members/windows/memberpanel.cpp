/*
 * Builds the member section of an operation dialog: the card edit, the find button, an optional
 * scan box and operation number, and eight value labels. The constructor arranges them in one of
 * two ways. Grouped puts two group boxes side by side under the card row. Any other arrangement
 * puts the labels in a four-column grid that pairs them. makeForm hands these same widgets to a
 * new MemberOpForm, so the dialog reads the member only through that form. The widgets a Plain
 * panel leaves out stay null, and each later use checks for them.
 */
#include "memberpanel.h"

#include "foundation/ui/elidedlabel.h"
#include "foundation/ui/iconbutton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavelro::members {

namespace {

    // The font is built from a face name and a point size.
    QFont fontOf(const QString &face, int points)
    {
        QFont f(face);
        f.setPointSize(points);
        return f;
    }

} // namespace

MemberPanel::MemberPanel(const QString &remainderCaption, Arrangement arrangement, QWidget *parent)
    : QWidget(parent)
{
    card = new QLineEdit(this);
    card->setFont(fontOf(u"黑体"_s, 18));
    // Grouped gets an icon button; every other arrangement gets a plain push button.
    if (arrangement == Arrangement::Grouped)
        find = new CIconButton(u"查询"_s, this);
    else
        find = new QPushButton(u"查询"_s, this);
    const bool plain = arrangement == Arrangement::Plain;
    // Plain leaves the scan box and the number label null; the checks further down and in makeForm
    // depend on that.
    if (!plain) {
        scan = new QCheckBox(u"启用云签本"_s, this);
        number = new QLabel(this);
        number->setFont(fontOf(u"宋体"_s, 14));
    }
    // The member's texts are as long as a shop's list has them: a firm as the holder, an address
    // of a few lines. Status and figures are short.
    for (QLabel **label : { &ming, &lei, &dianhua, &dizhi })
        *label = new ui::ElidedLabel(this);
    for (QLabel **label : { &status, &remainder, &xiaofei, &jifen })
        *label = new QLabel(this);

    auto *hint = new QLabel(u"***当手动输入卡号时,请按回车键继续"_s, this);
    auto *top = new QGridLayout;
    top->addWidget(new QLabel(u"卡  号:"_s, this), 0, 0);
    top->addWidget(card, 0, 1);
    top->addWidget(find, 0, 2);
    if (scan)
        top->addWidget(scan, 0, 3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    // Each row pairs a caption with its value label; the caller names the remainder row, since it
    // holds either a balance or remaining uses.
    const std::pair<QString, QLabel *> info[]
        = { { u"姓  名:"_s, ming }, { u"类  别:"_s, lei }, { u"电  话:"_s, dianhua }, { u"地  址:"_s, dizhi } };
    const std::pair<QString, QLabel *> state[] = { { u"状  态:"_s, status },
                                                   { remainderCaption, remainder },
                                                   { u"累计消费:"_s, xiaofei },
                                                   { u"累计积分:"_s, jifen } };
    if (arrangement == Arrangement::Grouped) {
        // In Grouped, the number sits on the card row and the hint spans the five columns after
        // the caption on the next row.
        top->addWidget(new QLabel(u"流水:"_s, this), 0, 4);
        top->addWidget(number, 0, 5);
        top->addWidget(hint, 1, 1, 1, 5);
        // The lambda takes both arrays and lays out their rows in order, one caption and value per
        // grid row.
        auto group = [this](const QString &title, const auto &rows) {
            auto *box = new QGroupBox(title, this);
            auto *grid = new QGridLayout(box);
            int r = 0;
            for (const auto &[caption, value] : rows) {
                grid->addWidget(new QLabel(caption, box), r, 0);
                grid->addWidget(value, r++, 1);
            }
            // The width to spare shows more of a long text, beside its caption.
            grid->setColumnStretch(1, 1);
            return box;
        };
        auto *groups = new QHBoxLayout;
        groups->addWidget(group(u"会员信息"_s, info));
        groups->addWidget(group(u"会员状况"_s, state));
        layout->addLayout(groups);
        // The early return keeps the Grouped panel from getting the hint's colour and the paired
        // grid below.
        return;
    }
    hint->setStyleSheet(u"color: rgb(0,0,255)"_s);
    top->addWidget(hint, 1, 1, 1, 3);
    // The number row is skipped when the arrangement built no number label.
    if (number) {
        top->addWidget(new QLabel(u"流水:"_s, this), 2, 0);
        top->addWidget(number, 2, 1, 1, 3);
    }
    // Name beside type, phone beside address, status beside balance, consumption beside points.
    auto *fields = new QGridLayout;
    int i = 0;
    // Index i runs over all eight rows: for example, i = 5 (the remainder) lands on row 5/2 = 2,
    // with its caption in column 2 and its value in column 3, beside the status at i = 4.
    for (const auto *rows : { info, state })
        for (int k = 0; k < 4; ++k, ++i) {
            fields->addWidget(new QLabel(rows[k].first, this), i / 2, (i % 2) * 2);
            fields->addWidget(rows[k].second, i / 2, (i % 2) * 2 + 1);
        }
    // As in the groups, the width to spare goes to the values.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    layout->addLayout(fields);
}

std::unique_ptr<MemberOpForm> MemberPanel::makeForm(Session &session, QDialog *dialog,
                                                    QPushButton *ok, QLineEdit *beizhu,
                                                    QDateTimeEdit *expiry, QLineEdit *amount) const
{
    auto form = std::make_unique<MemberOpForm>(session, dialog, card, ok);
    form->fields = { .ming = ming,
                     .lei = lei,
                     .dianhua = dianhua,
                     .dizhi = dizhi,
                     .status = status,
                     .yufu = remainder,
                     .xiaofei = xiaofei,
                     .jifen = jifen,
                     .beizhu = beizhu,
                     .expiry = expiry };
    // The colours are applied only after the fields are assigned, and the amount field colours
    // itself when it is set.
    form->applyColours();
    form->setAmountField(amount);
    // The scan box is wired only when this arrangement built one.
    if (scan)
        form->setScanBox(scan);
    return form;
}

} // namespace tavelro::members
