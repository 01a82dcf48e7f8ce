#pragma once
// The newest version the service publishes for this edition, and the account's switch that
// silences the start-up's notice of it.

#include <QString>

namespace tavelro::db {
class Connection;
}

namespace tavelro::accounts {

struct PublishedVersion
{
    int version = 0;
    bool forced = false;
    QString notes;
};

// The first published row of this edition. Throws DbError when there is none.
PublishedVersion readPublishedVersion(db::Connection &accounts);

// Whether the start-up may announce a newer version; makes the account's switch row (off) when
// the account has none.
bool upgradeNoticeAllowed(db::Connection &main, qint64 userid);
bool upgradeNoticeSilenced(db::Connection &main, qint64 userid);
void setUpgradeNoticeSilenced(db::Connection &main, qint64 userid, bool silenced);

} // namespace tavelro::accounts
