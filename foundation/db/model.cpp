#include "model.h"
#include "dberror.h"
#include "namechars.h"

#include <QRegularExpression>

#include <algorithm>

#include <functional>

namespace tavelro::db {

namespace {

Column key(const char *n) { return {n, ColumnType::Key}; }
Column ref(const char *n) { return {n, ColumnType::Ref, "0"}; }
Column account(const char *n) { return {n, ColumnType::Ref}; }
Column integer(const char *n, const char *def = "0") { return {n, ColumnType::Int, def}; }
Column dec(const char *n) { return {n, ColumnType::Decimal, "0"}; }
Column text(const char *n) { return {n, ColumnType::Text, ""}; }
Column date(const char *n) { return {n, ColumnType::Date, nullptr, true}; }
Column datetime(const char *n) { return {n, ColumnType::DateTime, nullptr, true}; }
Column stamp(const char *n) { return {n, ColumnType::DateTime, "now"}; }

Index unique(std::vector<const char *> cols, const char *where = nullptr)
{
    return {std::move(cols), true, where};
}
Index index(std::vector<const char *> cols)
{
    return {std::move(cols), false, nullptr};
}
Index embeddedIndex(std::vector<const char *> cols)
{
    return {std::move(cols), false, nullptr, true};
}
Index accountKeys(const char *account, const char *key)
{
    return {{account, key}, false, nullptr, true};
}

std::vector<Table> describe()
{
    using D = Database;
    return {
        // Members and money
        {D::Yqb, "hy_hy", "hyid", "userid",
         {key("hyid"), account("userid"), ref("lid"), text("bianhao"), text("ming"), text("pinyin"),
          text("dianhua"), text("dizhi"), date("chusheng"), integer("nong"), text("zheng"),
          ref("ygid"), text("qq"), integer("zuofei"), dec("jifen"), dec("xiaofei"), dec("yufu"),
          date("daoqi"), text("beizhu"),
          // The birthday's month * 100 + day for the reminders; null when chusheng cannot be read.
          {"srmd", ColumnType::Int, nullptr, true}},
         {unique({"userid", "bianhao"}), unique({"userid", "dianhua"}, "dianhua<>''"),
          index({"userid", "lid"}), index({"userid", "pinyin"}), index({"userid", "hyid"}),
          // The reminders' counts read these alone, without the members' rows: expiries by card
          // type, as only the types with validity expire, and birthdays by their day.
          index({"userid", "lid", "daoqi", "zuofei"}), index({"userid", "srmd", "nong", "lid"}),
          // The member reports' totals, over every card type or one, read it alone (version 19);
          // on the embedded back end only: on the service back end a balance in an index makes
          // every posting's update of it write every index of the members again, where one that
          // changes no indexed column stays on its page (version 25).
          embeddedIndex({"userid", "lid", "yufu", "xiaofei", "jifen"})},
         // Every text the member list searches within (the address, identity and QQ numbers
         // since version 22); the names and the address are found by one and two characters
         // too, and the card and phone numbers (version 34), so that one or two characters of a
         // member, which the timing list looks for in all four, never read every member. A
         // posting changes none of them: its update of a balance stays on the row's page.
         {"bianhao", "ming", "pinyin", "dianhua", "dizhi", "zheng", "qq"},
         {"ming", "pinyin", "dizhi"},
         // Room on each page for the new versions of the rows the postings update (version 25).
         80,
         {"bianhao", "dianhua"}},
        {D::Yqb, "hy_hylei", "lid", "userid",
         {key("lid"), text("ming"), account("userid"), integer("jifen"), integer("zhekou"),
          integer("jici"), integer("chongzhi"), integer("daoqi"), text("beizhu")},
         {unique({"userid", "ming"})}},
        {D::Yqb, "hy_hychongzhi", "czid", "userid",
         {key("czid"), account("userid"), ref("lid"), dec("zuidi")},
         {index({"userid", "lid"})}},
        {D::Yqb, "hy_hyjifen", "jfid", "userid",
         {key("jfid"), account("userid"), ref("lid"), dec("xiaofei"), dec("jifen")},
         {index({"userid", "lid"})}},
        {D::Yqb, "hy_hyzhekou", "zkid", "userid",
         {key("zkid"), account("userid"), ref("lid"), dec("zhekou")},
         {index({"userid", "lid"})}},
        {D::Yqb, "hy_hyjici", "jcid", "userid",
         {key("jcid"), account("userid"), ref("lid"), ref("spid"), dec("shu"), dec("jine")},
         {index({"userid", "lid"}), index({"userid", "spid"})}},
        {D::Yqb, "hy_caiwumx", "cwmxid", "userid",
         {key("cwmxid"), account("userid"), ref("hyid"), ref("did"), ref("ygid"), text("bianhao"),
          text("lei"), dec("jine"), dec("mingxi"), text("beizhu"), stamp("shijian"),
          // What a recharge changed on the card, so its void puts back exactly that: the expiry
          // before it (only when it wrote one) and the change of the balance (version 3); and
          // the points a sale earned, which its void takes back whatever the rule is by then
          // (version 12).
          date("jiudaoqi"), {"yufuzeng", ColumnType::Decimal, nullptr, true},
          {"jifenzeng", ColumnType::Decimal, nullptr, true}},
         // The journal's totals over a period, and the keys they span, read from the index of
         // the times alone (version 17); the first and last key of a kind, found by a seek
         // (version 20); an account's rows in the order of their keys, so that a page of its
         // list reads its own rows alone in a file of many accounts (version 23); the totals of
         // members' rows, and their keys, from the index of members alone (version 24); the
         // same of members' rows of one store and operator, as the query dialog always names
         // both, from an index of them alone (version 26); a store's and operator's rows in the
         // order of their keys, each one's time, figures, number and member there to be checked
         // and summed without the row, in the place of the index of members, which the one of
         // members, stores and operators serves as well (version 35).
         {index({"userid", "bianhao"}),
          index({"userid", "did", "ygid", "cwmxid", "shijian", "lei", "jine", "mingxi", "bianhao",
                 "hyid"}),
          index({"userid", "shijian", "lei", "jine", "mingxi", "cwmxid"}), index({"userid", "ygid"}),
          index({"userid", "did"}), index({"userid", "lei", "cwmxid"}),
          accountKeys("userid", "cwmxid"),
          index({"userid", "hyid", "did", "ygid", "shijian", "lei", "jine", "mingxi", "cwmxid"})},
         // The journal's query finds an operation number's rows by it (version 24).
         {"bianhao"}},
        // The journal's sums per account and kind as its rows store them, and how many rows
        // there are, kept by the database itself on every change of the journal (see
        // runningTotalsStatements(), version 20).
        {D::Yqb, "hy_caiwuhz", nullptr, "userid",
         {account("userid"), text("lei"), dec("jine"), dec("mingxi"), integer("shu")},
         {unique({"userid", "lei"})}},
        // The same per day of the rows' times, kind, store and operator, with keys the day's
        // rows of each lie between (kept by the triggers too, see dailyTotalsStatements(),
        // version 24): a period's totals and the span of its keys read a few rows a day.
        {D::Yqb, "hy_caiwurhz", nullptr, "userid",
         {account("userid"), {"riqi", ColumnType::Date}, text("lei"), ref("did"), ref("ygid"),
          dec("jine"), dec("mingxi"), integer("shu"), ref("cwmxid1"), ref("cwmxid2")},
         {unique({"userid", "riqi", "lei", "did", "ygid"})}},
        {D::Yqb, "hy_spxfmx", "spmxid", "userid",
         {key("spmxid"), account("userid"), ref("hyid"), text("bianhao"), ref("spid"), dec("shu"),
          dec("jia"), dec("zhekou"), dec("jine"), text("beizhu")},
         {index({"userid", "bianhao"}), index({"userid", "spid"})}},
        {D::Yqb, "hy_jishi", "jsid", "userid",
         {key("jsid"), account("userid"), text("bianhao"), ref("ygid"), ref("hyid"), ref("spid"),
          datetime("shijian1"), datetime("shijian2"), text("fangshi"), dec("jia"), dec("jine"),
          text("beizhu"), integer("jiesuan")},
         // The list's order, open timings first and the newest first within each, with the
         // goods and the member, which a search by goods or member looks at before it reads a
         // timing (the member since version 42); and a member's timings, for the member's
         // search and delete (version 22).
         {index({"userid", "bianhao"}), index({"userid", "spid"}), index({"userid", "shijian1"}),
          index({"userid", "jiesuan", "jsid desc", "spid", "hyid"}), index({"userid", "hyid"}),
          // A unit's timings, for a unit that few timings have, which the list's order would
          // walk whole: on the embedded back end by key beside a long period (version 37), on
          // the service back end as its planner weighs the unit's share (version 39).
          index({"userid", "fangshi"})},
         // One or two characters of a number too (version 34): a text no number holds is found
         // to be so at once, where the list's order would be walked to its end.
         {"bianhao"},
         {},
         0,
         {"bianhao"}},
        // The first and last key of the timings that start on each day (kept by triggers, see
        // timingDaysStatements(), version 27): a period's timings lie between the keys of its
        // days, which the list reads from these few rows instead of from the timings.
        {D::Yqb, "hy_jishirq", nullptr, "userid",
         {account("userid"), {"riqi", ColumnType::Date}, ref("jsid1"), ref("jsid2")},
         {unique({"userid", "riqi"})}},
        // A gift once per account: two tills naming the same new gift make one (version 14).
        {D::Yqb, "hy_hyduihuan", "hydhid", "userid",
         {key("hydhid"), account("userid"), text("wupin")},
         {unique({"userid", "wupin"})}},
        {D::Yqb, "hy_hyjifencl", "hyclid", "userid",
         {key("hyclid"), account("userid"), ref("hyid"), ref("hydhid"), dec("jifen1"),
          dec("jifen2"), dec("jifen3"), ref("ygid"), text("beizhu"), stamp("shijian")},
         {index({"userid", "hyid"}), index({"userid", "shijian"})}},
        {D::Yqb, "hy_bianhao", "bhid", "userid",
         {key("bhid"), account("userid"), text("lei"), integer("bianhao", "1")},
         {unique({"userid", "lei"})}},
        {D::Yqb, "hy_hyshengri", nullptr, "userid",
         {account("userid"), text("tixing"), integer("tian")},
         {unique({"userid"})}},
        {D::Yqb, "hy_hydaoqi", nullptr, "userid",
         {account("userid"), text("tixing"), integer("tian")},
         {unique({"userid"})}},

        // Goods, stock, stores, staff and settings
        {D::Yqb, "hy_shangpin", "spid", "userid",
         {key("spid"), account("userid"), ref("leiid"), text("bianma"), text("ming"),
          text("pinyin"), text("danwei"), dec("jia"), {"jiru", ColumnType::Int, "0", true}},
         // A category's goods in key order, and the goods of a code (version 22).
         {unique({"userid", "ming"}), index({"userid", "leiid", "spid"}), index({"userid", "spid"}),
          index({"userid", "bianma"})},
         {"bianma", "ming", "pinyin"}},
        {D::Yqb, "hy_splei", "leiid", "userid",
         {key("leiid"), account("userid"), text("lei")},
         {unique({"userid", "lei"})}},
        // A unit once per account: a goods saved with a new unit writes it unless it is there
        // (version 6).
        {D::Yqb, "hy_jldanwei", "jlid", "userid",
         {key("jlid"), account("userid"), text("danwei")},
         {unique({"userid", "danwei"})}},
        // The stock of every goods in key order with the stock itself, all stores' and one
        // store's: the stock list's total reads them alone beside the goods (version 11).
        {D::Yqb, "hy_kucun", "kcid", "userid",
         {key("kcid"), account("userid"), ref("spid"), dec("kucun")},
         {unique({"userid", "spid"}), index({"userid", "spid", "kucun"})}},
        {D::Yqb, "hy_ckkucun", "ckkcid", "userid",
         {key("ckkcid"), account("userid"), ref("did"), ref("spid"), dec("ckkucun")},
         {unique({"userid", "spid", "did"}), index({"userid", "did"}),
          index({"userid", "did", "spid", "ckkucun"})}},
        {D::Yqb, "hy_jintui", "jtid", "userid",
         {key("jtid"), account("userid"), text("bianhao"), ref("did"), ref("ygid"), text("lei"),
          ref("spid"), dec("shu"), dec("jia"), dec("jine"), text("beizhu")},
         {index({"userid", "bianhao", "lei"})}},
        // A goods' movements in key order, so that their list reads its first page alone
        // however many the goods has (version 10).
        {D::Yqb, "hy_kucunmx", "kcmxid", "userid",
         {key("kcmxid"), account("userid"), text("bianhao"), text("lei"), ref("did"), ref("ygid"),
          ref("spid"), dec("shu"), dec("jia"), dec("jine"), text("beizhu"), stamp("shijian")},
         {index({"userid", "bianhao", "lei"}), index({"userid", "spid", "did"}),
          index({"userid", "shijian"}), index({"userid", "did"}),
          index({"userid", "spid", "kcmxid"})}},
        {D::Yqb, "hy_dian", "did", "userid",
         {key("did"), account("userid"), text("ming"), text("dianhua"), text("dizhi"),
          text("xuhao")},
         {unique({"userid", "ming"}), index({"userid", "xuhao"})}},
        {D::Yqb, "hy_yuangong", "ygid", "userid",
         {key("ygid"), account("userid"), text("bianhao"), text("mima"), text("pinyin"),
          text("ming"), text("tel"), text("dizhi"), ref("did"), text("jibie"),
          integer("bangding")},
         {unique({"userid", "bianhao"}), unique({"userid", "ming"}), index({"userid", "tel"}),
          index({"userid", "did"})}},
        {D::Yqb, "hy_quan", nullptr, "userid",
         {account("userid"), text("ming"), integer("quan")},
         {unique({"userid", "ming"})}},
        {D::Yqb, "hy_shezhi", "sid", "userid",
         {key("sid"), account("userid"), text("lei"), text("ming"), integer("canshu")},
         {unique({"userid", "lei", "ming"})}},
        {D::Yqb, "hy_tishi", "tsid", "userid",
         {key("tsid"), account("userid"), text("lei"), integer("caozuo")},
         {unique({"userid", "lei"})}},
        {D::Yqb, "hy_xiaopiao", nullptr, "userid",
         {account("userid"), text("ziti1"), text("ziti2"), integer("daxiao1", "96"),
          integer("daxiao2", "96"), text("beizhu")},
         {unique({"userid"})}},
        {D::Yqb, "hy_dxmoban", "mbid", "userid",
         {key("mbid"), account("userid"), text("ming"), text("neirong"), text("luokuan"),
          integer("xt", "1")},
         {unique({"userid", "ming"})}},
        {D::Yqb, "hy_dxqianming", "qmid", "userid",
         {key("qmid"), account("userid"), text("ming")},
         {unique({"userid"})}},
        {D::Yqb, "hy_dxhaoma", "hmid", "userid",
         {key("hmid"), account("userid"), text("ming"), text("hao")},
         {unique({"userid", "hao"})}},

        // Rows the service's web pages write when a phone scans a code or a code is sent
        {D::Yqb, "wx_smlog", "smid", "userid",
         {key("smid"), account("userid"), text("dianhua"), text("fujiama"), integer("torf")},
         // The account login looks its code up before it knows the account.
         {index({"userid", "torf"}), index({"fujiama"})}},
        {D::Yqb, "wx_smbianhao", "bhid", "userid",
         {key("bhid"), account("userid"), text("lei"), text("bianhao")},
         {index({"userid", "lei"})}},
        {D::Yqb, "wx_yzm", "yzid", "userid",
         {key("yzid"), account("userid"), text("dianhua"), text("yzm")},
         {index({"userid", "dianhua"})}},

        // Schema version of all four databases
        {D::Yqb, "schema_version", nullptr, nullptr, {integer("version")}, {}},

        // Accounts
        {D::Yonghu, "yonghu", "yhid", nullptr,
         {key("yhid"), text("yonghu"), text("mima"), text("ming"), text("dianhua"), text("dizhi"),
          text("qq"), text("youjian"), integer("shenhe"), integer("dxzt", "1"), integer("dxgl"),
          // 1 while a phone is bound to the account; the service sets and clears it (version 2)
          integer("bangding")},
         {unique({"yonghu"}), unique({"dianhua"}, "dianhua<>''")}},
        {D::Yonghu, "shengji", "sjid", nullptr,
         {key("sjid"), text("ming"), integer("banben"), integer("qiangzhi"), text("beizhu")},
         {index({"ming"})}},

        // Text messages
        // A notice keeps the number of the operation it tells of, so that the operation's void
        // takes it off the queue before it is delivered; a hand-written message has none
        // (version 18).
        {D::Duanxin, "fslb", "fslbid", "yhid",
         {key("fslbid"), account("yhid"), text("hao"), text("neirong"), integer("shenhe"),
          text("bianhao")},
         {index({"yhid"}), index({"yhid", "bianhao"})}},
        {D::Duanxin, "cangku", "ckid", "yhid",
         {key("ckid"), account("yhid"), integer("shu")},
         {unique({"yhid"})}},
        {D::Duanxin, "mingxi", "mxid", "yhid",
         {key("mxid"), account("yhid"), text("lei"), integer("shu")},
         {index({"yhid"})}},
        {D::Duanxin, "mingan", "mgid", nullptr, {key("mgid"), text("zi")}, {}},

        // Defaults copied into every account
        {D::Chushi, "jldanwei", "jlid", nullptr, {key("jlid"), text("danwei")}, {}},
        {D::Chushi, "dxmoban", "mbid", nullptr,
         {key("mbid"), text("ming"), text("neirong"), text("luokuan"), integer("xt", "1")},
         {unique({"ming"})}},
        {D::Chushi, "quan", "qid", nullptr, {key("qid"), text("ming"), integer("quan")},
         {unique({"ming"})}},
        {D::Chushi, "shezhi", "sid", nullptr,
         {key("sid"), text("lei"), text("ming"), integer("canshu")},
         {unique({"lei", "ming"})}},
        {D::Chushi, "xiaopiao", "xpid", nullptr,
         {key("xpid"), text("ziti1"), text("ziti2"), integer("daxiao1", "96"),
          integer("daxiao2", "96"), text("beizhu")},
         {}},
    };
}

QString columnDefinition(const Table &t, const Column &c, Backend b)
{
    QString def = QString::fromLatin1(c.name) + u' ';
    const bool pg = b == Backend::Postgres;
    switch (c.type) {
    case ColumnType::Key:
        return def + (pg ? u"bigint generated by default as identity"_qs
                         : u"INTEGER PRIMARY KEY AUTOINCREMENT"_qs);
    case ColumnType::Ref:
    case ColumnType::Decimal:
        def += pg ? u"bigint"_qs : u"INTEGER"_qs;
        break;
    case ColumnType::Int:
        def += pg ? u"integer"_qs : u"INTEGER"_qs;
        break;
    case ColumnType::Text:
        def += pg ? u"text"_qs : u"TEXT"_qs;
        break;
    case ColumnType::Date:
        def += pg ? u"date"_qs : u"TEXT"_qs;
        break;
    case ColumnType::DateTime:
        def += pg ? u"timestamp(0)"_qs : u"TEXT"_qs;
        break;
    }
    Q_UNUSED(t);
    if (!c.nullable)
        def += u" NOT NULL"_qs;
    if (c.defaultValue) {
        const QString v = QString::fromLatin1(c.defaultValue);
        def += u" DEFAULT "_qs;
        if (v == u"now")
            def += pg ? u"localtimestamp(0)"_qs
                      : u"(strftime('%Y-%m-%d %H:%M:%S','now','localtime'))"_qs;
        else if (c.type == ColumnType::Text)
            def += u"''"_qs; // only the empty text is ever a default
        else
            def += v;
    }
    return def;
}

QString joinColumns(const std::vector<const char *> &cols)
{
    QStringList names;
    for (const char *c : cols)
        names << QString::fromLatin1(c);
    return names.join(u',');
}

} // namespace

QString databaseName(Database db)
{
    switch (db) {
    case Database::Yqb: return QStringLiteral("yqb");
    case Database::Yonghu: return QStringLiteral("yonghu");
    case Database::Duanxin: return QStringLiteral("duanxin");
    case Database::Chushi: return QStringLiteral("yqb_chushi");
    }
    return {};
}

const std::vector<Database> &allDatabases()
{
    static const std::vector<Database> all {Database::Yqb, Database::Yonghu, Database::Duanxin,
                                            Database::Chushi};
    return all;
}

const Column *Table::column(QStringView n) const
{
    for (const Column &c : columns) {
        if (n.compare(QLatin1StringView(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

bool Table::isSearched(QStringView n) const
{
    for (const char *c : searched) {
        if (n.compare(QLatin1StringView(c), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::vector<const char *> Table::shortSearchedOnService() const
{
    std::vector<const char *> all = shortSearched;
    all.insert(all.end(), serviceShortSearched.begin(), serviceShortSearched.end());
    return all;
}

bool Table::isShortSearched(QStringView n) const
{
    for (const char *c : shortSearchedOnService()) {
        if (n.compare(QLatin1StringView(c), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool Table::isShortSearchedEmbedded(QStringView n) const
{
    for (const char *c : shortSearched) {
        if (n.compare(QLatin1StringView(c), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

const std::vector<Table> &tables()
{
    static const std::vector<Table> all = describe();
    return all;
}

const Table *findTable(Database db, QStringView name)
{
    for (const Table &t : tables()) {
        if (t.database == db && name.compare(QLatin1StringView(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

const Table *findTable(QStringView qualifiedName, Database current)
{
    const qsizetype dot = qualifiedName.indexOf(u'.');
    if (dot < 0)
        return findTable(current, qualifiedName);
    const QStringView dbName = qualifiedName.left(dot);
    for (Database db : allDatabases()) {
        if (dbName.compare(databaseName(db), Qt::CaseInsensitive) == 0)
            return findTable(db, qualifiedName.mid(dot + 1));
    }
    return nullptr;
}

QString embeddedStatement(const QString &statement)
{
    const auto identifierChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    QString out;
    out.reserve(statement.size());
    const qsizetype n = statement.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = statement.at(i);
        if (c == u'\'' || c == u'"') {
            // Quoted text or a quoted name, copied as it stands ('' and "" escape themselves).
            qsizetype end = i + 1;
            while (end < n) {
                if (statement.at(end) == c) {
                    if (end + 1 < n && statement.at(end + 1) == c)
                        end += 2;
                    else
                        break;
                } else {
                    ++end;
                }
            }
            out += QStringView(statement).mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        if (!identifierChar(c)) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && identifierChar(statement.at(end)))
            ++end;
        const QStringView word = QStringView(statement).mid(i, end - i);
        const bool afterDot = i > 0 && statement.at(i - 1) == u'.';
        if (!afterDot && end + 1 < n && statement.at(end) == u'.'
            && identifierChar(statement.at(end + 1))) {
            qsizetype nameEnd = end + 1;
            while (nameEnd < n && identifierChar(statement.at(nameEnd)))
                ++nameEnd;
            const QStringView name = QStringView(statement).mid(end + 1, nameEnd - end - 1);
            for (Database db : allDatabases()) {
                if (word.compare(databaseName(db), Qt::CaseInsensitive) != 0)
                    continue;
                // "yonghu.dianhua" names a column of the accounts table, not a table.
                const Table *sameName = findTable(db, word);
                const bool column = !findTable(db, name) && sameName && sameName->column(name);
                if (!column) {
                    i = end + 1; // drop the qualifier and its dot
                    break;
                }
            }
            if (i == end + 1)
                continue;
        }
        out += word;
        i = end;
    }
    return out;
}

QStringList createStatements(Database db, Backend b, const QSet<QString> &present)
{
    QStringList out;
    for (const Table &t : tables()) {
        if (t.database == db)
            out << createStatements(t, b, present);
    }
    if (b == Backend::Postgres && db == Database::Yqb)
        out << shortGramsStatements(present);
    return out;
}

QStringList createStatements(const Table &t, Backend b, const QSet<QString> &present)
{
    const bool pg = b == Backend::Postgres;
    const QString schema = databaseName(t.database);
    const QString name = QString::fromLatin1(t.name);
    QStringList defs;
    for (const Column &c : t.columns)
        defs << columnDefinition(t, c, b);
    if (pg && t.key) {
        // Rows are sharded by account: the key constraint leads with the account column.
        defs << (t.account ? u"PRIMARY KEY (%1,%2)"_qs.arg(QLatin1StringView(t.account),
                                                          QLatin1StringView(t.key))
                           : u"PRIMARY KEY (%1)"_qs.arg(QLatin1StringView(t.key)));
    }
    QStringList out;
    QString options = pg ? QString() : u" STRICT"_qs;
    if (pg && t.fillfactor)
        options = u" WITH (fillfactor=%1)"_qs.arg(t.fillfactor);
    out << u"CREATE TABLE IF NOT EXISTS %1.%2 (%3)%4"_qs.arg(schema, name, defs.join(u", "),
                                                          options);
    for (std::size_t n = 0; n < t.indexes.size(); ++n) {
        if ((pg && t.indexes[n].embeddedOnly) || present.contains(indexName(t, n)))
            continue;
        out << indexStatement(t, n, b);
    }
    return out;
}

namespace {

QString shortGramsIndexName(const Table &t, const char *column)
{
    return u"ix_%1_grams_%2"_qs.arg(QLatin1StringView(t.name), QLatin1StringView(column));
}

} // namespace

QStringList shortGramsIndexNames()
{
    QStringList names;
    for (const Table &t : tables()) {
        for (const char *c : t.shortSearchedOnService())
            names << databaseName(t.database) + u'.' + shortGramsIndexName(t, c);
    }
    return names;
}

QString indexStatement(const Table &t, std::size_t position, Backend b)
{
    const Index &ix = t.indexes.at(position);
    const QString schema = databaseName(t.database);
    const QString name = QString::fromLatin1(t.name);
    const QString ixName = indexName(t, position);
    const QString where = ix.where ? u" WHERE "_qs + QString::fromLatin1(ix.where) : QString();
    if (b == Backend::Postgres)
        return u"CREATE %1INDEX IF NOT EXISTS %2 ON %3.%4 (%5)%6"_qs.arg(
            ix.unique ? u"UNIQUE " : u"", ixName, schema, name, joinColumns(ix.columns), where);
    return u"CREATE %1INDEX IF NOT EXISTS %3.%2 ON %4 (%5)%6"_qs.arg(
        ix.unique ? u"UNIQUE " : u"", ixName, schema, name, joinColumns(ix.columns), where);
}

QStringList shortGramsStatements(const QSet<QString> &present)
{
    QStringList indexes;
    for (const Table &t : tables()) {
        for (const char *c : t.shortSearchedOnService()) {
            const QString name = shortGramsIndexName(t, c);
            if (!present.contains(name))
                indexes << u"CREATE INDEX IF NOT EXISTS %1 ON %2.%3 USING gin (yqb.%4(%5))"_qs.arg(
                    name, databaseName(t.database), QLatin1StringView(t.name),
                    QLatin1StringView(ShortGrams), QLatin1StringView(c));
        }
    }
    if (indexes.isEmpty())
        return {};
    return QStringList { shortGramsFunctionStatement() } + indexes;
}

QString shortGramsFunctionStatement()
{
    // The characters once, each beside the next, so the time grows with the text alone (a
    // character found by its place in a text is counted from the start); distinct, so a name of
    // one character repeated holds it once. A function of SQL was planned at each row a statement
    // indexed (a member's insert planned it once for each of its five indexes), where PL/pgSQL
    // keeps what it compiled for the session; a short text is gathered without a statement, each
    // gram looked for among those gathered, and a long one by the statement, whose time grows
    // with the text rather than with its square.
    return u"CREATE OR REPLACE FUNCTION yqb.%1(t text) RETURNS text[] LANGUAGE plpgsql"
           " IMMUTABLE STRICT PARALLEL SAFE AS $$"
           " DECLARE a text[] := string_to_array(lower(t), null); n int := cardinality(a);"
           " grams text[] := '{}'; gram text;"
           " BEGIN"
           " IF n > 64 THEN RETURN array(select distinct g from unnest(a, a[2:]) u(c, d),"
           " lateral (values (c), (c || d)) v(g) where g is not null); END IF;"
           " FOR i IN 1 .. n LOOP"
           " gram := a[i]; IF NOT gram = ANY (grams) THEN grams := grams || gram; END IF;"
           " IF i < n THEN gram := a[i] || a[i + 1];"
           " IF NOT gram = ANY (grams) THEN grams := grams || gram; END IF; END IF;"
           " END LOOP;"
           " RETURN grams;"
           " END $$"_qs.arg(QLatin1StringView(ShortGrams));
}

QString indexName(const Table &table, std::size_t position)
{
    return u"%1_%2_%3"_qs.arg(table.indexes.at(position).unique ? u"ux" : u"ix",
                              QString::fromLatin1(table.name))
        .arg(position + 1);
}

QString indexOver(const Table &table, std::initializer_list<const char *> columns)
{
    for (std::size_t i = 0; i < table.indexes.size(); ++i) {
        const std::vector<const char *> &has = table.indexes[i].columns;
        if (std::equal(has.begin(), has.end(), columns.begin(), columns.end(),
                       [](const char *a, const char *b) { return qstrcmp(a, b) == 0; }))
            return indexName(table, i);
    }
    throw DbError(
        u"%1 has no index over the columns asked for"_qs.arg(QLatin1StringView(table.name)));
}

QString searchTableName(const Table &table)
{
    return QString::fromLatin1(table.name) + u"_search"_qs;
}

QStringList searchIndexStatements(Database db, Backend b, const QString &trgmSchema)
{
    QStringList out;
    for (const Table &t : tables()) {
        if (t.database == db)
            out << searchIndexStatements(t, b, trgmSchema);
    }
    return out;
}

QStringList searchIndexStatements(const Table &t, Backend b, const QString &trgmSchema)
{
    const QString schema = databaseName(t.database);
    const QString name = QString::fromLatin1(t.name);
    QStringList out;
    if (b == Backend::Postgres) {
        for (const char *c : t.searched)
            out << u"CREATE INDEX IF NOT EXISTS ix_%2_trgm_%3 ON %1.%2 USING gin (%3 \"%4\".gin_trgm_ops)"_qs
                       .arg(schema, name, QLatin1StringView(c), trgmSchema);
        return out;
    }
    if (t.searched.empty())
        return out;
    // External content: the index holds the trigrams only and reads nothing back, so the
    // triggers hand it the old values of a row to take out exactly what it put in.
    const QString fts = searchTableName(t);
    const QString key = QString::fromLatin1(t.key);
    const QString cols = joinColumns(t.searched);
    QStringList newValues, oldValues;
    for (const char *c : t.searched) {
        newValues << u"new."_qs + QLatin1StringView(c);
        oldValues << u"old."_qs + QLatin1StringView(c);
    }
    const QString insert = u"insert into %1(rowid,%2) values (new.%3,%4);"_qs.arg(
        fts, cols, key, newValues.join(u','));
    const QString remove = u"insert into %1(%1,rowid,%2) values ('delete',old.%3,%4);"_qs.arg(
        fts, cols, key, oldValues.join(u','));
    out << u"CREATE VIRTUAL TABLE IF NOT EXISTS %1.%2 USING fts5(%3, content='%4', "
           "content_rowid='%5', tokenize='trigram')"_qs.arg(schema, fts, cols, name, key);
    out << u"CREATE TRIGGER IF NOT EXISTS %1.%2_ai AFTER INSERT ON %3 BEGIN %4 END"_qs.arg(
        schema, fts, name, insert);
    out << u"CREATE TRIGGER IF NOT EXISTS %1.%2_ad AFTER DELETE ON %3 BEGIN %4 END"_qs.arg(
        schema, fts, name, remove);
    out << u"CREATE TRIGGER IF NOT EXISTS %1.%2_au AFTER UPDATE OF %3 ON %4 BEGIN %5 %6 END"_qs
               .arg(schema, fts, cols, name, remove, insert);
    return out;
}

QString fillSearchTableStatement(const Table &table)
{
    const QString fts = searchTableName(table);
    return u"insert into %1.%2(%2) values ('rebuild')"_qs.arg(databaseName(table.database), fts);
}

namespace {

// How a kind's row of totals gains what a statement adds to it, relatively, so that writers of
// one kind never lose each other's change; `t` is the row as it stands ("t." or nothing).
QString addToTotals(QStringView t)
{
    return u" on conflict (userid,lei) do update set jine=%1jine+excluded.jine,"
           "mingxi=%1mingxi+excluded.mingxi,shu=%1shu+excluded.shu"_qs.arg(t);
}

// The embedded back end's three triggers that keep a table of the journal's totals (named
// after it): `change` makes the statement that adds a row's figures (sign 1) or takes them off
// (-1); an update of any of `columns` takes the old row's off and adds the new one's.
void sqliteJournalTriggers(QStringList &out, QStringView table, QStringView columns,
                           const std::function<QString(QStringView row, int sign)> &change)
{
    out << u"CREATE TRIGGER IF NOT EXISTS yqb.%1_ai AFTER INSERT ON hy_caiwumx"
           " BEGIN %2 END"_qs.arg(table, change(u"new", 1));
    out << u"CREATE TRIGGER IF NOT EXISTS yqb.%1_ad AFTER DELETE ON hy_caiwumx"
           " BEGIN %2 END"_qs.arg(table, change(u"old", -1));
    out << u"CREATE TRIGGER IF NOT EXISTS yqb.%1_au AFTER UPDATE OF %2"
           " ON hy_caiwumx BEGIN %3 %4 END"_qs.arg(table, columns, change(u"old", -1),
                                                  change(u"new", 1));
}

// The service back end's function that adds what a statement changed in the journal to a table
// of its totals (named after it) through `upsert`, given the statement's rows as `added` and
// `removed` select them, and the function's three triggers, one per statement.
void postgresJournalTriggers(QStringList &out, QStringView table,
                             const std::function<QString(const QString &delta)> &upsert,
                             const QString &added, const QString &removed)
{
    out << u"CREATE OR REPLACE FUNCTION yqb.%1_keep() RETURNS trigger LANGUAGE plpgsql"
           " AS $body$"
           " BEGIN"
           " IF TG_OP = 'INSERT' THEN %2"
           " ELSIF TG_OP = 'DELETE' THEN %3"
           " ELSE %4"
           " END IF;"
           " RETURN NULL;"
           " END $body$"_qs.arg(table, upsert(added), upsert(removed),
                               upsert(added + u" union all "_qs + removed));
    const struct
    {
        const char *suffix;
        const char *event;
        const char *transitions;
    } triggers[] = {
        {"_ai", "INSERT", "NEW TABLE AS added"},
        {"_ad", "DELETE", "OLD TABLE AS removed"},
        {"_au", "UPDATE", "OLD TABLE AS removed NEW TABLE AS added"},
    };
    for (const auto &trigger : triggers) {
        const QString name = table.toString() + QLatin1StringView(trigger.suffix);
        // Made where missing, never dropped first: dropping a trigger locks the journal against
        // every till, a void holding its row too, while creating one lets them be.
        out << u"DO $do$ BEGIN"
               " IF NOT EXISTS (SELECT 1 FROM pg_trigger"
               " WHERE tgrelid = 'yqb.hy_caiwumx'::regclass AND tgname = '%1') THEN"
               " CREATE TRIGGER %1 AFTER %2 ON yqb.hy_caiwumx REFERENCING %3 FOR EACH STATEMENT"
               " EXECUTE FUNCTION yqb.%4_keep();"
               " END IF; END $do$"_qs.arg(name, QLatin1StringView(trigger.event),
                                         QLatin1StringView(trigger.transitions), table);
    }
}

void sqliteTotalsTriggers(QStringList &out)
{
    // A row's figures added to its kind's totals (sign 1) or taken off them (-1).
    sqliteJournalTriggers(out, u"hy_caiwuhz", u"userid,lei,jine,mingxi", [](QStringView row, int sign) {
        return u"insert into hy_caiwuhz (userid,lei,jine,mingxi,shu) values"
               " (%1.userid,%1.lei,%2%1.jine,%2%1.mingxi,%3)%4;"_qs.arg(
                   row, sign < 0 ? u"-" : u"", QString::number(sign), addToTotals(u""));
    });
}

void postgresTotalsTriggers(QStringList &out)
{
    // The statement's rows summed by kind, each kind's row of totals taken in the order of the
    // kinds' bytes whatever the database's collation.
    const auto upsert = [](const QString &delta) {
        return u"insert into yqb.hy_caiwuhz as t (userid,lei,jine,mingxi,shu)"
               " select userid,lei,sum(jine),sum(mingxi),sum(shu) from (%1) d group by userid,lei"
               " having sum(jine)<>0 or sum(mingxi)<>0 or sum(shu)<>0"
               " order by userid,lei collate \"C\"%2;"_qs.arg(delta, addToTotals(u"t."));
    };
    postgresJournalTriggers(out, u"hy_caiwuhz", upsert,
                            u"select userid,lei,jine,mingxi,1 as shu from added"_qs,
                            u"select userid,lei,-jine as jine,-mingxi as mingxi,-1 as shu"
                            " from removed"_qs);
}

// The columns of the journal's totals per day, and how a row of them gains what a statement
// adds to it: relatively, with the first and last key widened to take in the keys added. A key
// taken out leaves them as they are: they still enclose the day's rows.
const QString DailyColumns = u"userid,riqi,lei,did,ygid,jine,mingxi,shu,cwmxid1,cwmxid2"_qs;

QString addToDailyTotals(QStringView t, QStringView least, QStringView greatest)
{
    return u" on conflict (userid,riqi,lei,did,ygid) do update set jine=%1jine+excluded.jine,"
           "mingxi=%1mingxi+excluded.mingxi,shu=%1shu+excluded.shu,"
           "cwmxid1=%2(%1cwmxid1,excluded.cwmxid1),cwmxid2=%3(%1cwmxid2,excluded.cwmxid2)"_qs.arg(
               t, least, greatest);
}

void sqliteDailyTriggers(QStringList &out)
{
    sqliteJournalTriggers(
        out, u"hy_caiwurhz", u"userid,shijian,lei,did,ygid,jine,mingxi",
        [](QStringView row, int sign) {
            return u"insert into hy_caiwurhz (%1) values (%2.userid,substr(%2.shijian,1,10),"
                   "%2.lei,%2.did,%2.ygid,%3%2.jine,%3%2.mingxi,%4,%2.cwmxid,%2.cwmxid)%5;"_qs.arg(
                       DailyColumns, row, sign < 0 ? u"-" : u"", QString::number(sign),
                       addToDailyTotals(u"", u"min", u"max"));
        });
}

void postgresDailyTriggers(QStringList &out, const QString &into)
{
    // As the totals per kind: the statement's rows summed by day, kind, store and operator, and
    // their rows taken in one order. Their triggers come after those of the totals per kind (by
    // name), so a writer holds a kind's totals before any day's of that kind and the days' rows
    // add no wait of their own.
    const auto upsert = [into](const QString &delta) {
        return u"insert into yqb.%4 as t (%1) select userid,riqi,lei,did,ygid,sum(jine),"
               "sum(mingxi),sum(shu),min(cwmxid),max(cwmxid) from (%2) d"
               " group by userid,riqi,lei,did,ygid"
               " having sum(jine)<>0 or sum(mingxi)<>0 or sum(shu)<>0"
               " order by userid,riqi,lei collate \"C\",did,ygid%3;"_qs.arg(
                   DailyColumns, delta, addToDailyTotals(u"t.", u"least", u"greatest"), into);
    };
    postgresJournalTriggers(out, u"hy_caiwurhz", upsert,
                            u"select userid,cast(shijian as date) as riqi,lei,did,ygid,jine,"
                            "mingxi,1 as shu,cwmxid from added"_qs,
                            u"select userid,cast(shijian as date) as riqi,lei,did,ygid,"
                            "-jine as jine,-mingxi as mingxi,-1 as shu,cwmxid from removed"_qs);
}

} // namespace

QStringList runningTotalsStatements(Database db, Backend backend)
{
    QStringList out;
    if (db != Database::Yqb)
        return out;
    if (backend == Backend::Postgres)
        postgresTotalsTriggers(out);
    else
        sqliteTotalsTriggers(out);
    out << dailyTotalsStatements(backend);
    return out;
}

QStringList dailyTotalsStatements(Backend backend)
{
    QStringList out;
    if (backend == Backend::Postgres)
        postgresDailyTriggers(out, u"hy_caiwurhz"_qs);
    else
        sqliteDailyTriggers(out);
    return out;
}

namespace {

// The day of a stored time, as each back end reads it from the column.
QString dayOf(QStringView column, Backend backend)
{
    return (backend == Backend::Postgres ? u"cast(%1 as date)"_qs : u"substr(%1,1,10)"_qs)
        .arg(column);
}

} // namespace

QStringList dailyTotalsCatchUpStatements()
{
    QStringList out;
    out << u"CREATE TABLE IF NOT EXISTS yqb.%1 (LIKE yqb.hy_caiwurhz INCLUDING INDEXES)"_qs.arg(
        QLatin1StringView(DailyTotalsCatchUp));
    postgresDailyTriggers(out, QString::fromLatin1(DailyTotalsCatchUp));
    return out;
}

QString addCaughtUpDailyTotalsStatement()
{
    return u"insert into yqb.hy_caiwurhz as t (%1) select %1 from yqb.%2"
           " order by userid,riqi,lei collate \"C\",did,ygid%3"_qs.arg(
               DailyColumns, QLatin1StringView(DailyTotalsCatchUp),
               addToDailyTotals(u"t.", u"least", u"greatest"));
}

QStringList fillDailyTotalsStatements(Backend backend)
{
    const QString day = dayOf(u"shijian", backend);
    return {
        u"delete from yqb.hy_caiwurhz"_qs,
        u"insert into yqb.hy_caiwurhz (%1) select userid,%2,lei,did,ygid,sum(jine),sum(mingxi),"
        "count(*),min(cwmxid),max(cwmxid) from yqb.hy_caiwumx group by userid,%2,lei,did,ygid"_qs
            .arg(DailyColumns, day),
    };
}

namespace {

    // The service back end's trigger function of that name, returning nothing.
    QString triggerFunction(QStringView name, const QString &body)
    {
        return u"CREATE OR REPLACE FUNCTION yqb.%1() RETURNS trigger LANGUAGE plpgsql"
               " AS $body$ BEGIN %2 RETURN NULL; END $body$"_qs.arg(name, body);
    }

    // The service back end's trigger of that name on the table of yqb, made where missing and never
    // dropped first, as the journal's.
    QString triggerWhereMissing(QStringView table, QStringView name, QStringView definition)
    {
        return u"DO $do$ BEGIN"
               " IF NOT EXISTS (SELECT 1 FROM pg_trigger"
               " WHERE tgrelid = 'yqb.%3'::regclass AND tgname = '%1') THEN"
               " CREATE TRIGGER %1 %2;"
               " END IF; END $do$"_qs.arg(name, definition, table);
    }

} // namespace

QStringList kindTotalsTriggers()
{
    QStringList out;
    sqliteTotalsTriggers(out);
    return out;
}

QString fillKindTotalsBetweenStatement()
{
    return u"insert into hy_caiwuhz (userid,lei,jine,mingxi,shu) select userid,lei,sum(jine),"
           "sum(mingxi),count(*) from hy_caiwumx where cwmxid>? and cwmxid<=? group by userid,"
           "lei%1"_qs.arg(addToTotals(u""));
}

QString fillDailyTotalsBetweenStatement()
{
    // The where clause tells the upsert's "on" from a join's.
    return u"insert into hy_caiwurhz (%1) select userid,substr(shijian,1,10),lei,did,ygid,"
           "sum(jine),sum(mingxi),count(*),min(cwmxid),max(cwmxid) from hy_caiwumx"
           " where cwmxid>? and cwmxid<=? group by userid,substr(shijian,1,10),lei,did,ygid%2"_qs
        .arg(DailyColumns, addToDailyTotals(u"", u"min", u"max"));
}

QString fillSearchTableBetweenStatement(const Table &table)
{
    const QString key = QString::fromLatin1(table.key);
    return u"insert into %1(rowid,%2) select %3,%2 from %4 where %3>? and %3<=?"_qs.arg(
        searchTableName(table), joinColumns(table.searched), key, QString::fromLatin1(table.name));
}

namespace {

    // The place of each of the columns, as a select of one column `col`.
    QString shortColumnPlaces(const std::vector<const char *> &columns)
    {
        QStringList places;
        for (std::size_t n = 0; n < columns.size(); ++n)
            places << (n == 0 ? u"select 0 as col"_qs : u"select %1"_qs.arg(n));
        return places.join(u" union all ");
    }

    // The lowered texts of the short searched columns of the row `row` ("new", "old") as x(col, t),
    // each place p(n) of them, and w(w) the one and two characters taken from it: the character and
    // the pair it begins (the last place's pair is its character again, which the key takes once).
    QString shortGramsOfRow(const std::vector<const char *> &columns, const QString &row)
    {
        QStringList texts, lengths { u"0"_qs };
        for (std::size_t n = 0; n < columns.size(); ++n) {
            const QString column = row + u'.' + QLatin1StringView(columns[n]);
            texts << u"select %1 as col,lower(%2) as t"_qs.arg(n).arg(column);
            lengths << u"length(%1)"_qs.arg(column);
        }
        return u"(%1) x join (with recursive p(n) as (select 1 union all select n+1 from p"
               " where n<max(%2)) select n from p) p on p.n<=length(x.t)"
               " join (select 1 as w union all select 2) w"_qs.arg(texts.join(u" union all "),
                                                                   lengths.join(u','));
    }

    // What follows a trigger's name for one after an update of the columns of `table` that
    // changes any of them: an edit that writes the texts as they were changes nothing.
    QString afterAChangeOf(const std::vector<const char *> &columns, const QString &table)
    {
        QStringList names, changed;
        for (const char *c : columns) {
            names << QString::fromLatin1(c);
            changed << u"old.%1 IS NOT new.%1"_qs.arg(QLatin1StringView(c));
        }
        return u"AFTER UPDATE OF %1 ON %2 WHEN (%3)"_qs.arg(names.join(u','), table,
                                                            changed.join(u" OR "));
    }

} // namespace

QString shortGramsTableName(const Table &table)
{
    return QString::fromLatin1(table.name) + u"_grams"_qs;
}

QString shortGramsTableStatement(const Table &table)
{
    // Without rowid: the key is the row, and a text's members follow each other in the list's
    // order.
    return u"CREATE TABLE IF NOT EXISTS %1.%2 (userid INTEGER NOT NULL, col INTEGER NOT NULL,"
           " gram TEXT NOT NULL, %3 INTEGER NOT NULL, PRIMARY KEY (userid,col,gram,%3))"
           " WITHOUT ROWID, STRICT"_qs.arg(databaseName(table.database), shortGramsTableName(table),
                                           QLatin1StringView(table.key));
}

QStringList shortGramsTriggers(const Table &table)
{
    const QString name = QString::fromLatin1(table.name);
    const QString grams = shortGramsTableName(table);
    const QString key = QString::fromLatin1(table.key);
    const QString add = u"insert or ignore into %1 (userid,col,gram,%2) select new.userid,x.col,"
                        "substr(x.t,p.n,w.w),new.%2 from %3;"_qs.arg(
                            grams, key, shortGramsOfRow(table.shortSearched, u"new"_qs));
    // The row's grams are those of its texts, each found by its key.
    const QString remove = u"delete from %1 where userid=old.userid and col in (%2) and gram in"
                           " (select substr(x.t,p.n,w.w) from %3) and %4=old.%4;"_qs.arg(
                               grams, shortColumnPlaces(table.shortSearched),
                               shortGramsOfRow(table.shortSearched, u"old"_qs), key);
    const QString schema = databaseName(table.database);
    return {
        u"CREATE TRIGGER IF NOT EXISTS %1.%2_ai AFTER INSERT ON %3 BEGIN %4 END"_qs.arg(
            schema, grams, name, add),
        u"CREATE TRIGGER IF NOT EXISTS %1.%2_ad AFTER DELETE ON %3 BEGIN %4 END"_qs.arg(
            schema, grams, name, remove),
        u"CREATE TRIGGER IF NOT EXISTS %1.%2_au %3 BEGIN %4%5 END"_qs.arg(
            schema, grams, afterAChangeOf(table.shortSearched, name), remove, add),
    };
}

namespace {

    // The lowered texts of the columns of the rows whose keys lie in (?, ?], each column's as a
    // row of its own, as x(userid, col, t, key), and p(n) each place of them; the one and two
    // characters taken from x and p as shortGramsOfRow() takes them follow the joins of the end.
    QString textsBetween(const Table &table, const std::vector<const char *> &columns)
    {
        const QString key = QString::fromLatin1(table.key);
        QStringList cases;
        for (std::size_t n = 0; n < columns.size(); ++n)
            cases << u"when %1 then r.%2"_qs.arg(n).arg(QLatin1StringView(columns[n]));
        return u"with recursive x(userid,col,t,%1) as (select r.userid,k.col,"
               "lower(case k.col %2 end),r.%1 from %3 r,(%4) k where r.%1>? and r.%1<=?),"
               " p(n) as (select 1 union all select n+1 from p where n<(select max(length(t))"
               " from x))"_qs.arg(key, cases.join(u' '), QString::fromLatin1(table.name),
                                  shortColumnPlaces(columns));
    }

    const QString GramsJoined
        = u"from x join p on p.n<=length(x.t) join (select 1 as w union all select 2) w"_qs;

} // namespace

QString fillShortGramsBetweenStatement(const Table &table)
{
    return u"insert or ignore into %1 (userid,col,gram,%2) %3 select x.userid,x.col,"
           "substr(x.t,p.n,w.w),x.%2 %4"_qs.arg(
               shortGramsTableName(table), QString::fromLatin1(table.key),
               textsBetween(table, table.shortSearched), GramsJoined);
}

QString numberGramsTableName(const Table &table)
{
    return QString::fromLatin1(table.name) + u"_numgrams"_qs;
}

QString numberGramsTableStatement(const Table &table)
{
    return u"CREATE TABLE IF NOT EXISTS %1.%2 (userid INTEGER NOT NULL, gram TEXT NOT NULL,"
           " PRIMARY KEY (userid,gram)) WITHOUT ROWID, STRICT"_qs.arg(databaseName(table.database),
                                                                      numberGramsTableName(table));
}

QStringList numberGramsTriggers(const Table &table)
{
    const QString name = QString::fromLatin1(table.name);
    const QString grams = numberGramsTableName(table);
    // A gram stays when the last number that held it goes: the set may hold more than the
    // numbers do, never less.
    const QString add = u"insert or ignore into %1 (userid,gram) select new.userid,"
                        "substr(x.t,p.n,w.w) from %2;"_qs.arg(
                            grams, shortGramsOfRow(table.serviceShortSearched, u"new"_qs));
    const QString schema = databaseName(table.database);
    return {
        u"CREATE TRIGGER IF NOT EXISTS %1.%2_ai AFTER INSERT ON %3 BEGIN %4 END"_qs.arg(
            schema, grams, name, add),
        u"CREATE TRIGGER IF NOT EXISTS %1.%2_au %3 BEGIN %4 END"_qs.arg(
            schema, grams, afterAChangeOf(table.serviceShortSearched, name), add),
    };
}

QString fillNumberGramsBetweenStatement(const Table &table)
{
    return u"insert or ignore into %1 (userid,gram) %2 select distinct x.userid,"
           "substr(x.t,p.n,w.w) %3"_qs.arg(numberGramsTableName(table),
                                           textsBetween(table, table.serviceShortSearched),
                                           GramsJoined);
}

namespace {

    // The characters beyond ASCII of the names of the members of `rows` (alias r), each once
    // per member and in lower case, as (userid, gram, hyid).
    QString nameCharsOf(QStringView rows)
    {
        return u"select distinct r.userid,g.gram,r.hyid from %1 r,unnest(string_to_array("
               "lower(r.ming),null)) g(gram) where ascii(g.gram)>127"_qs.arg(rows);
    }

} // namespace

QString nameCharsTableStatement()
{
    return u"CREATE TABLE IF NOT EXISTS yqb.%1 (userid bigint NOT NULL, gram text NOT NULL,"
           " hyid bigint NOT NULL, PRIMARY KEY (userid,gram,hyid))"_qs.arg(
               QLatin1StringView(NameChars));
}

QStringList nameCharsTriggers()
{
    const QString set = u"yqb."_qs + QLatin1StringView(NameChars);
    const QString add = u"insert into %1 (userid,gram,hyid) %2 on conflict do nothing;"_qs;
    // A member's characters are found again from its name as it was: a change takes out those
    // the new name lacks.
    const QString take = u"delete from %1 s using (%2) o where s.userid=o.userid and"
                         " s.gram=o.gram and s.hyid=o.hyid%3;"_qs;
    return {
        triggerFunction(u"hy_hy_chars_add", add.arg(set, nameCharsOf(u"added"))),
        triggerFunction(u"hy_hy_chars_take", take.arg(set, nameCharsOf(u"gone"), QString())),
        triggerFunction(u"hy_hy_chars_move",
                        take.arg(set, nameCharsOf(u"(select old.userid,old.hyid,old.ming)"),
                                 u" and coalesce(strpos(lower(new.ming),o.gram),0)=0"_qs)
                            + add.arg(set, nameCharsOf(u"(select new.userid,new.hyid,new.ming)"))),
        triggerWhereMissing(u"hy_hy", u"hy_hy_chars_ai",
                            u"AFTER INSERT ON yqb.hy_hy REFERENCING NEW TABLE AS added FOR EACH"
                            " STATEMENT EXECUTE FUNCTION yqb.hy_hy_chars_add()"),
        triggerWhereMissing(u"hy_hy", u"hy_hy_chars_ad",
                            u"AFTER DELETE ON yqb.hy_hy REFERENCING OLD TABLE AS gone FOR EACH"
                            " STATEMENT EXECUTE FUNCTION yqb.hy_hy_chars_take()"),
        triggerWhereMissing(u"hy_hy", u"hy_hy_chars_au",
                            u"AFTER UPDATE OF ming ON yqb.hy_hy FOR EACH ROW WHEN"
                            " (old.ming IS DISTINCT FROM new.ming)"
                            " EXECUTE FUNCTION yqb.hy_hy_chars_move()"),
    };
}

QString fillNameCharsBetweenStatement()
{
    // Each member held against a change of its name, which would otherwise take out the
    // characters of the name as it was before this statement adds them; one changed meanwhile
    // is read as it stands now.
    return u"with r as (select userid,hyid,ming from yqb.hy_hy where hyid>? and hyid<=?"
           " for share) insert into yqb.%1 (userid,gram,hyid) %2 on conflict do nothing"_qs.arg(
               QLatin1StringView(NameChars), nameCharsOf(u"r"));
}

QString fillTimingDaysBetweenStatement(Backend backend)
{
    const QString day = dayOf(u"shijian1", backend);
    const bool pg = backend == Backend::Postgres;
    return u"insert into yqb.hy_jishirq%1 (userid,riqi,jsid1,jsid2) select userid,%2,min(jsid),"
           "max(jsid) from yqb.hy_jishi where jsid>? and jsid<=? and shijian1 is not null"
           " group by userid,%2 order by userid,%2 on conflict (userid,riqi) do update set"
           " jsid1=%3(%4jsid1,excluded.jsid1),jsid2=%5(%4jsid2,excluded.jsid2)"_qs.arg(
               pg ? u" as t"_qs : QString(), day, pg ? u"least"_qs : u"min"_qs,
               pg ? u"t."_qs : QString(), pg ? u"greatest"_qs : u"max"_qs);
}

QStringList fillingTriggers(const QStringList &triggers, const QString &key, const QString &mark,
                            int version)
{
    static const QRegularExpression head(
        u"^CREATE TRIGGER IF NOT EXISTS (\\S+) AFTER (\\w+)(.*?) BEGIN "_qs);
    QStringList out;
    for (const QString &trigger : triggers) {
        const QRegularExpressionMatch m = head.match(trigger);
        Q_ASSERT(m.hasMatch());
        const QString row = m.captured(2) == u"INSERT" ? u"new"_qs : u"old"_qs;
        const QString condition
            = u"%1.%2<=(select mark from %3) and (select max(version) from schema_version)<%4"_qs
                  .arg(row, key, mark)
                  .arg(version);
        QString rest = m.captured(3);
        rest += rest.contains(u" WHEN "_qs) ? u" AND "_qs + condition : u" WHEN "_qs + condition;
        out << u"CREATE TRIGGER IF NOT EXISTS %1%2 AFTER %3%4 BEGIN "_qs.arg(
                   m.captured(1), QLatin1StringView(FillingEnding), m.captured(2), rest)
                + trigger.mid(m.capturedEnd());
    }
    return out;
}

QStringList timingDaysStatements(Backend backend)
{
    // A key added widens its day's first and last key; one taken out leaves them as they are:
    // they still enclose the day's timings. A timing whose start moves counts on its new day too.
    const auto widen = [](QStringView t, QStringView least, QStringView greatest) {
        return u" on conflict (userid,riqi) do update set jsid1=%2(%1jsid1,excluded.jsid1),"
               "jsid2=%3(%1jsid2,excluded.jsid2)"_qs.arg(t, least, greatest);
    };
    if (backend == Backend::Sqlite) {
        const QString keep = u"insert into hy_jishirq (userid,riqi,jsid1,jsid2) values"
                             " (new.userid,substr(new.shijian1,1,10),new.jsid,new.jsid)%1;"_qs.arg(
                                 widen(u"", u"min", u"max"));
        return {
            // A timing without a start (none the windows make) belongs to no day.
            u"CREATE TRIGGER IF NOT EXISTS yqb.hy_jishirq_ai AFTER INSERT ON hy_jishi"
            " WHEN new.shijian1 IS NOT NULL BEGIN %1 END"_qs.arg(keep),
            u"CREATE TRIGGER IF NOT EXISTS yqb.hy_jishirq_au AFTER UPDATE OF shijian1 ON hy_jishi"
            " WHEN new.shijian1 IS NOT NULL BEGIN %1 END"_qs.arg(keep),
        };
    }
    // An insert's timings by day in one statement (a bulk insert widens each day once), the
    // days taken in their order; a moved start, which no window makes, row by row.
    const QString upsert = u"insert into yqb.hy_jishirq as t (userid,riqi,jsid1,jsid2)"
                           " select userid,cast(shijian1 as date),min(jsid),max(jsid) from %1"
                           " where shijian1 is not null group by 1,2 order by 1,2%2;"_qs;
    const QString widened = widen(u"t.", u"least", u"greatest");
    // A period's first and last key, as the list's statements bound its timings by them. Given
    // the statement's values, the planner reads the keys as it plans (each statement is planned
    // for its own values) and reckons with the period's true share of the timings (a year is
    // half of them, not the two hundredth it takes a subquery's for), and the statement runs
    // with the keys as values, never calling the function for each timing it tests. Marked
    // immutable for that alone: a plan kept for other values would call it as it runs.
    const auto bound = [](QStringView name, QStringView aggregate) {
        return u"CREATE OR REPLACE FUNCTION yqb.%1(bigint,date,date) RETURNS bigint"
               " LANGUAGE sql IMMUTABLE AS $body$ select %2 from yqb.hy_jishirq"
               " where userid=$1 and riqi>=$2 and riqi<$3 $body$"_qs.arg(name, aggregate);
    };
    return {
        bound(u"hy_jishirq_first", u"min(jsid1)"),
        bound(u"hy_jishirq_last", u"max(jsid2)"),
        triggerFunction(u"hy_jishirq_keep", upsert.arg(u"added", widened)),
        triggerFunction(
            u"hy_jishirq_move",
            upsert.arg(u"(select new.userid,new.shijian1,new.jsid) as moved(userid,shijian1,"
                       "jsid)",
                       widened)),
        triggerWhereMissing(
            u"hy_jishi", u"hy_jishirq_ai",
            u"AFTER INSERT ON yqb.hy_jishi REFERENCING NEW TABLE AS added FOR EACH STATEMENT"
            " EXECUTE FUNCTION yqb.hy_jishirq_keep()"),
        triggerWhereMissing(u"hy_jishi", u"hy_jishirq_au",
                            u"AFTER UPDATE OF shijian1 ON yqb.hy_jishi FOR EACH ROW"
                            " WHEN (old.shijian1 IS DISTINCT FROM new.shijian1)"
                            " EXECUTE FUNCTION yqb.hy_jishirq_move()"),
    };
}

QStringList fillTimingDaysStatements(Backend backend)
{
    const QString day = dayOf(u"shijian1", backend);
    return {
        u"delete from yqb.hy_jishirq"_qs,
        u"insert into yqb.hy_jishirq (userid,riqi,jsid1,jsid2) select userid,%1,min(jsid),"
        "max(jsid) from yqb.hy_jishi where shijian1 is not null group by userid,%1"_qs.arg(day),
    };
}

QStringList memberTotalsStatements(Backend backend)
{
    if (backend != Backend::Postgres)
        return {};
    const QString figures = u"userid,lid,yufu,xiaofei,jifen"_qs;
    // An insert's or delete's members summed per card type in one row each (an import adds a
    // few rows, not one per member).
    const QString summed = u"insert into yqb.hy_hyleihz (%1) select userid,lid,%2sum(yufu),"
                           "%2sum(xiaofei),%2sum(jifen) from %3 group by userid,lid"
                           " having sum(yufu)<>0 or sum(xiaofei)<>0 or sum(jifen)<>0;"_qs;
    const QString changed
        = u"IF new.userid=old.userid AND new.lid=old.lid THEN"
          " insert into yqb.hy_hyleihz (%1) values (new.userid,new.lid,new.yufu-old.yufu,"
          "new.xiaofei-old.xiaofei,new.jifen-old.jifen);"
          " ELSE insert into yqb.hy_hyleihz (%1) values (old.userid,old.lid,-old.yufu,"
          "-old.xiaofei,-old.jifen),(new.userid,new.lid,new.yufu,new.xiaofei,new.jifen);"
          " END IF;"_qs.arg(figures);
    return {
        u"CREATE TABLE IF NOT EXISTS yqb.hy_hyleihz (userid bigint NOT NULL,"
        " lid bigint NOT NULL, yufu bigint NOT NULL, xiaofei bigint NOT NULL,"
        " jifen bigint NOT NULL)"_qs,
        u"CREATE INDEX IF NOT EXISTS ix_hy_hyleihz_1 ON yqb.hy_hyleihz (userid,lid)"_qs,
        triggerFunction(u"hy_hyleihz_add", summed.arg(figures, u"", u"added")),
        triggerFunction(u"hy_hyleihz_remove", summed.arg(figures, u"-", u"removed")),
        triggerFunction(u"hy_hyleihz_change", changed),
        triggerWhereMissing(
            u"hy_hy", u"hy_hyleihz_ai",
            u"AFTER INSERT ON yqb.hy_hy REFERENCING NEW TABLE AS added FOR EACH STATEMENT"
            " EXECUTE FUNCTION yqb.hy_hyleihz_add()"),
        triggerWhereMissing(
            u"hy_hy", u"hy_hyleihz_ad",
            u"AFTER DELETE ON yqb.hy_hy REFERENCING OLD TABLE AS removed FOR EACH STATEMENT"
            " EXECUTE FUNCTION yqb.hy_hyleihz_remove()"),
        // A posting changes one member at a time; the other columns' updates add nothing.
        triggerWhereMissing(
            u"hy_hy", u"hy_hyleihz_au",
            u"AFTER UPDATE OF userid,lid,yufu,xiaofei,jifen ON yqb.hy_hy FOR EACH ROW"
            " WHEN (old.userid<>new.userid OR old.lid<>new.lid OR old.yufu<>new.yufu"
            " OR old.xiaofei<>new.xiaofei OR old.jifen<>new.jifen)"
            " EXECUTE FUNCTION yqb.hy_hyleihz_change()"),
    };
}

QStringList fillMemberTotalsStatements(Backend backend)
{
    if (backend != Backend::Postgres)
        return {};
    return {
        u"delete from yqb.hy_hyleihz"_qs,
        u"insert into yqb.hy_hyleihz (userid,lid,yufu,xiaofei,jifen) select userid,lid,"
        "sum(yufu),sum(xiaofei),sum(jifen) from yqb.hy_hy group by userid,lid"_qs,
    };
}

QStringList fillRunningTotalsStatements()
{
    return {
        u"delete from yqb.hy_caiwuhz"_qs,
        u"insert into yqb.hy_caiwuhz (userid,lei,jine,mingxi,shu) select userid,lei,sum(jine),"
        "sum(mingxi),count(*) from yqb.hy_caiwumx group by userid,lei"_qs,
    };
}

QString addColumnStatement(Database db, QStringView table, QStringView column, Backend backend)
{
    const Table *t = findTable(db, table);
    const Column *c = t ? t->column(column) : nullptr;
    Q_ASSERT(c);
    return u"ALTER TABLE %1.%2 ADD COLUMN %3"_qs.arg(databaseName(db), QString::fromLatin1(t->name),
                                                    columnDefinition(*t, *c, backend));
}

} // namespace tavelro::db
