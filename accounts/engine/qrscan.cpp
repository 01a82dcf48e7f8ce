/*
 * Builds the service page addresses that QR codes carry, draws the random codes that tie a scan to
 * this workstation, and reads and deletes the wx_smlog rows the service writes for a code. A
 * showing's code comes from makeShowingCode, goes into qrPageAddress, is polled with
 * pollShowingScan and is withdrawn once used or abandoned. The account login takes the same path
 * through makeLoginCode, loginPageAddress, pollLoginCode and withdrawLoginCode.
 */
#include "qrscan.h"

#include "foundation/db/adoconn.h"
#include "foundation/platform/paths.h"
#include "foundation/util/gbk.h"
#include "foundation/util/qrcode/qrcapacity.h"

#include <QRandomGenerator>

namespace tavelro::accounts {

using db::Sql;

namespace {

    // The address of one of the service's pages; values are percent-encoded, so a value can never
    // add a key of its own to the query.
    QString pageAddress(const QString &action,
                        std::initializer_list<std::pair<const char *, QString>> keys)
    {
        // The base address loses any trailing slash, so joining "/yz_duanxin" never gives a double
        // slash.
        QString address = platform::serviceBaseUrl().toString(QUrl::StripTrailingSlash)
            + QStringLiteral("/yz_duanxin/action_log.asp?action=") + action
            + QStringLiteral("&lid=1");
        // Each key is appended as &key=value with the value percent-encoded, so a value of "a&b"
        // is sent as "a%26b".
        for (const auto &[key, value] : keys)
            address += u'&' + QLatin1StringView(key) + u'='
                + QString::fromLatin1(QUrl::toPercentEncoding(value));
        return address;
    }

    // The rows come with a confirmed one first.
    ScanState stateOf(const db::Recordset &rs)
    {
        // No row yet means the phone has not scanned.
        if (rs.atEnd())
            return ScanState::Waiting;
        // The rows are ordered by torf descending, so a confirmed row comes first if there is one.
        // Any torf other than 1 counts as Scanned.
        return rs.integer(u"torf") == 1 ? ScanState::Confirmed : ScanState::Scanned;
    }

    QString randomCode(int length)
    {
        static constexpr char16_t Alphabet[]
            = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        // std::size counts the terminating null, 63 in all, so Letters is 62 and bounded() returns
        // 0 to 61, which never reaches the null.
        constexpr quint32 Letters = std::size(Alphabet) - 1;
        QRandomGenerator *random = QRandomGenerator::system();
        // The string is left uninitialized because the loop below overwrites every character.
        QString code(length, Qt::Uninitialized);
        for (QChar &c : code)
            c = QChar(Alphabet[random->bounded(Letters)]);
        return code;
    }

} // namespace

QString makeLoginCode()
{
    return randomCode(LoginCodeLength);
}

QString makeShowingCode(QrAction action, const QString &dianhua, qint64 userid)
{
    // room is the picture's byte limit minus the GBK length of the address with an empty code. The
    // code's ASCII letters take one byte each, so room is how many letters still fit.
    const int room
        = QrPictureMaxBytes - int(gbk::byteLength(qrPageAddress(action, dianhua, userid, {})));
    // The length is clamped to between 6 and 22. A room of 40 gives 22, and a room of 3 still
    // gives 6.
    return randomCode(qBound(ShowingCodeMinLength, room, LoginCodeLength));
}

QString loginPageAddress(const QString &code)
{
    return pageAddress(QStringLiteral("find_user"), { { "fujiama", code } });
}

CodeScan pollLoginCode(db::Connection &main, const QString &code)
{
    const db::Recordset rs = main.GetRecordset(
        Sql("select userid,torf from wx_smlog where fujiama=? order by torf desc", { code }));
    const ScanState state = stateOf(rs);
    // The phone's account is reported only once the scan is confirmed; otherwise userid stays 0.
    return { state, state == ScanState::Confirmed ? rs.integer(u"userid") : 0 };
}

void withdrawLoginCode(db::Connection &main, const QString &code)
{
    // An empty code deletes nothing.
    if (!code.isEmpty())
        main.ExecuteSql(Sql("delete from wx_smlog where fujiama=?", { code }));
}

QString qrPageAddress(QrAction action, const QString &dianhua, qint64 userid, const QString &code)
{
    const QString account = QString::number(userid);
    switch (action) {
    case QrAction::Bind:
        return pageAddress(QStringLiteral("bangding"),
                           { { "dianhua", dianhua }, { "userid", account }, { "fujiama", code } });
    case QrAction::Unbind:
        return pageAddress(QStringLiteral("jiechu"),
                           { { "dianhua", dianhua }, { "userid", account }, { "fujiama", code } });
    // LogIn, and any value outside the enum, leaves the switch and gets the "log" page, which
    // carries no phone.
    case QrAction::LogIn:
        break;
    }
    return pageAddress(QStringLiteral("log"), { { "userid", account }, { "fujiama", code } });
}

ScanState pollShowingScan(db::Connection &main, qint64 userid, const QString &code)
{
    // Filtering by userid as well means a row with the same code under another account is not
    // counted.
    const db::Recordset rs = main.GetRecordset(
        Sql("select torf from wx_smlog where userid=? and fujiama=? order by torf desc",
            { userid, code }));
    return stateOf(rs);
}

void withdrawShowingCode(db::Connection &main, qint64 userid, const QString &code)
{
    if (!code.isEmpty())
        main.ExecuteSql(Sql("delete from wx_smlog where userid=? and fujiama=?", { userid, code }));
}

} // namespace tavelro::accounts
