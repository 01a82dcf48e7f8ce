#pragma once
// The QR codes the login and QR dialogs show for a phone to scan. The encoder is ours; where each
// bit goes, the function patterns, the block structure and the Reed-Solomon products come from the
// table files that qrcode_tables writes into the folder qrcode_data beside the program.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The modules of a symbol, column first: modules[x][y] is 1 where column x, row y is dark and 0
// where it is light. An empty list means that no symbol could be made.
using QrModules = QList<QByteArray>;

class CQrcode
{
public:
    CQrcode() = default;

    // 'M', 'L', 'Q' or 'H'. Any other character, lowercase ones included, encodes as M.
    void SetEccLevel(char level) { m_eccLevel = level; }
    // 'N' numeric, 'A' alphanumeric, anything else 8-bit bytes.
    void SetMode(char mode) { m_mode = mode; }
    // 1 to 40, or 0 to take the smallest version that holds the data. Other values are ignored.
    void SetVersion(int version);

    char eccLevel() const { return m_eccLevel; }
    char mode() const { return m_mode; }
    int version() const { return m_version; }

    // Where the table files are read from; empty (the default) means qrcode_data beside the
    // program, so encoding works from any current directory.
    void setTableFolder(const QString &folder) { m_tableFolder = folder; }
    QString tableFolder() const;

    // The symbol for the data, taken byte for byte. Empty data give a 1 x 1 light symbol without
    // touching the tables. With version 0 the version chosen here sticks to the object, so later
    // calls encode at that version. An empty list comes back when the data do not fit (the version
    // set, or any version up to 40), when numeric data hold a non-digit, or when a table file is
    // missing, short or inconsistent.
    QrModules Encode(QByteArrayView data);

private:
    char m_eccLevel = 'M';
    char m_mode = 'B';
    int m_version = 0;
    QString m_tableFolder;
};
