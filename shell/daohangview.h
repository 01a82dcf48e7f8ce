#pragma once
// The home page: the navigation page the operator sees first, in the window titled "系统导航".

#include <QWidget>

class CDaohangView : public QWidget
{
    Q_OBJECT
public:
    explicit CDaohangView(QWidget *parent = nullptr);
};
