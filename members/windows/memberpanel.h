#pragma once
// The member part of every member operation dialog (renewal and recharge; the consumptions of
// the cash desk later): the card field with its lookup and scan, the document number, and the
// member's name, type, phone, address, card status, balance, consumption and points. The dialog
// puts the panel at its top and makes its MemberOpForm over it (makeForm()).

#include "members/windows/memberopform.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelro::members {

class MemberPanel : public QWidget
{
    Q_OBJECT
public:
    // How the member's fields stand. Grouped: the number beside the card field, the fields in the
    // framed groups "会员信息" and "会员状况" (the renewal). Rows: the number on its own row under
    // the blue hint, the fields two to a row (the recharge). Plain: as Rows, for an operation
    // without a number or scan (the redemption): number and scan stay null.
    enum class Arrangement { Grouped, Rows, Plain };

    // remainderCaption names the balance: "剩余金额:" or "剩余次数(金额):".
    MemberPanel(const QString &remainderCaption, Arrangement arrangement, QWidget *parent);

    // The dialog's lookup over this panel, with the dialog's OK button, remark, expiry picker and
    // amount field, coloured and with the scan box.
    std::unique_ptr<MemberOpForm> makeForm(Session &session, QDialog *dialog, QPushButton *ok,
                                           QLineEdit *beizhu, QDateTimeEdit *expiry,
                                           QLineEdit *amount) const;

    QLineEdit *card = nullptr;
    QPushButton *find = nullptr; // flat in the grouped arrangement, raised in rows
    QCheckBox *scan = nullptr; // null in the plain arrangement
    QLabel *number = nullptr; // the document number beside "流水:"; null in the plain arrangement
    // Holder, type, phone and address show on one line each, cut short with "…" where the dialog
    // is narrower and whole on hover (ui::ElidedLabel); text() is the whole text.
    QLabel *ming = nullptr;
    QLabel *lei = nullptr;
    QLabel *dianhua = nullptr;
    QLabel *dizhi = nullptr;
    QLabel *status = nullptr;
    QLabel *remainder = nullptr;
    QLabel *xiaofei = nullptr;
    QLabel *jifen = nullptr;
};

} // namespace tavelro::members
