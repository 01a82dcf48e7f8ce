#include "daohangview.h"

CDaohangView::CDaohangView(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
}
