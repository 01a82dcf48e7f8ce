#include "model.h"
#include "dberror.h"

#include <algorithm>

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

} // namespace

QString joinColumns(const std::vector<const char *> &cols)
{
    QStringList names;
    for (const char *c : cols)
        names << QString::fromLatin1(c);
    return names.join(u',');
}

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

QString addColumnStatement(Database db, QStringView table, QStringView column, Backend backend)
{
    const Table *t = findTable(db, table);
    const Column *c = t ? t->column(column) : nullptr;
    Q_ASSERT(c);
    return u"ALTER TABLE %1.%2 ADD COLUMN %3"_qs.arg(databaseName(db), QString::fromLatin1(t->name),
                                                    columnDefinition(*t, *c, backend));
}

} // namespace tavelro::db
