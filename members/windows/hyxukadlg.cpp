#include "hyxukadlg.h"

CHyxukaDlg::CHyxukaDlg(tavelro::Session &session, QWidget *parent)
    : tavelro::ui::Dialog(parent)
    , m_session(session)
{
    setWindowTitle(QStringLiteral("会员续卡"));
}

CHyxukaDlg::~CHyxukaDlg() = default;
