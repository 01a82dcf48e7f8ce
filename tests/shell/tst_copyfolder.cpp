// The first start's copy of the installation's data folder: folders and files copied with
// existing files overwritten, a file that cannot be copied ending the copy of its own folder only,
// and links that lead back into the folders being copied.

#include "shell/tavelroapp.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every entry below a folder, as a sorted relative path: folders end with "/", files show their
// text after "=".
QStringList contents(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString path = QDir(root).relativeFilePath(entry.filePath());
        if (entry.isDir()) {
            out << path + u'/';
        } else {
            QFile f(entry.filePath());
            f.open(QIODevice::ReadOnly);
            out << path + u'=' + QString::fromUtf8(f.readAll());
        }
    }
    out.sort();
    return out;
}

// Builds a tree from lines "dir/", "file=text" and "link -> target" (target relative to the
// link's folder).
void build(const QString &root, const QStringList &lines)
{
    for (const QString &line : lines) {
        const QString path
            = root + u'/' + line.section(QStringLiteral(" -> "), 0, 0).section(u'=', 0, 0);
        QDir().mkpath(QFileInfo(path).path());
        if (line.endsWith(u'/')) {
            QDir().mkpath(path);
        } else if (line.contains(QStringLiteral(" -> "))) {
            QFile::link(line.section(QStringLiteral(" -> "), 1), path);
        } else {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(line.section(u'=', 1).toUtf8());
        }
    }
}

} // namespace

class TestCopyFolder : public QObject
{
    Q_OBJECT

private slots:
    void copiesTheTree_data()
    {
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("before"); // what the destination holds already
        QTest::addColumn<QStringList>("after");

        QTest::newRow("nested, files overwritten")
            << QStringList { u"a.txt=new"_s, u"Data/b.db=b"_s, u"Data/old/c.txt=c"_s, u"empty/"_s }
            << QStringList { u"a.txt=old"_s, u"keep.txt=k"_s }
            << QStringList { u"Data/"_s,     u"Data/b.db=b"_s,
                             u"Data/old/"_s, u"Data/old/c.txt=c"_s,
                             u"a.txt=new"_s, u"empty/"_s,
                             u"keep.txt=k"_s };
        // A folder in the way of b.txt: the copy of Data stops there, the top folder goes on.
        QTest::newRow("a failed file stops its own folder")
            << QStringList { u"Data/a.txt=a"_s, u"Data/b.txt=b"_s, u"Data/c.txt=c"_s, u"z.txt=z"_s }
            << QStringList { u"Data/b.txt/"_s }
            << QStringList { u"Data/"_s, u"Data/a.txt=a"_s, u"Data/b.txt/"_s, u"z.txt=z"_s };
        // Links back up would copy the folder into itself again and again.
        QTest::newRow("links back into the folders being copied")
            << QStringList { u"a.txt=a"_s, u"Data/b.txt=b"_s, u"Data/up -> .."_s,
                             u"Data/self -> ."_s, u"again -> Data"_s }
            << QStringList {}
            << QStringList { u"Data/"_s, u"Data/b.txt=b"_s, u"a.txt=a"_s, u"again/"_s,
                             u"again/b.txt=b"_s };
    }

    void copiesTheTree()
    {
        QFETCH(QStringList, source);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QTemporaryDir dir;
        const QString from = dir.filePath(u"install/QHF_YQB_Data"_s);
        const QString to = dir.filePath(u"data/QHF_YQB_Data"_s);
        QDir().mkpath(from);
        QDir().mkpath(to);
        build(from, source);
        build(to, before);

        QVERIFY(CTavelroApp::CopyFolder(from, to));
        QCOMPARE(contents(to), after);
    }
};

QTEST_GUILESS_MAIN(TestCopyFolder)
#include "tst_copyfolder.moc"
