/*
 * Gives the home page's document its fixed title when it is made.
 */
#include "tavelrodoc.h"

bool CTavelroDoc::OnNewDocument()
{
    m_strTitle = QStringLiteral("系统导航");
    return true;
}
