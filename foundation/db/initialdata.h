#pragma once
// The default rows of the initial-data database `yqb_chushi`. Provisioning copies whatever an
// account lacks of them at every start, so these lists are what a fresh account (or one whose
// configuration was deleted) ends up with.

#include <QList>
#include <QString>
#include <QStringList>

namespace tavelro::db {

// A right of operators of level 一般用户 (`quan`): 1 granted, 0 refused.
struct RightDefault
{
    QString ming;
    int quan;
};

// An option switch of a money or card dialog (`shezhi`): group, name, 1 on / 0 off.
struct OptionDefault
{
    QString lei;
    QString ming;
    int canshu;
};

// A system SMS template (`dxmoban`); every row here is a system template (`xt` 1).
struct TemplateDefault
{
    QString ming;
    QString neirong;
    QString luokuan;
};

// The receipt settings (`xiaopiao`); sizes in tenths of a point.
struct ReceiptDefault
{
    QString ziti1;
    QString ziti2;
    int daxiao1;
    int daxiao2;
    QString beizhu;
};

// The registered rights, in the rights dialog's order; throws DbError when none is registered.
QList<RightDefault> defaultRights();
QList<OptionDefault> defaultOptions(); // every group and option, in the options dialog's order
QList<TemplateDefault> defaultTemplates(); // one per notice kind: 充值, 续卡, 消费, 计时消费, 兑换
ReceiptDefault defaultReceipt();
QStringList defaultUnits(); // the common units of a shop, including 小时 and 天

} // namespace tavelro::db
