#pragma once
// The home page's document. It holds no data: its only work is to give the home page window the
// title by which that window is known and kept open.

#include <QString>

class CTavelroDoc
{
public:
    // Makes the new document; it is titled "系统导航".
    bool OnNewDocument();
    QString GetTitle() const { return m_strTitle; }

private:
    QString m_strTitle;
};
