#pragma once
// The home page: the navigation page the operator sees first, in the window titled "系统导航".
// Six tabs on the left; the selected tab shows its features as large pictures joined by arrows.
// The pictures are those the subsystems registered (ui::homePictures()). A picture runs the menu
// command of its feature, so rights and availability are the menu's: a
// command that is not available does nothing. Two tabs act at once: 会员消费 opens the checkout,
// 微信平台 the WeChat platform page, and while either is selected any click on the page does so
// again.

#include "foundation/ui/commands.h"

#include <QWidget>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QToolButton;

class CDaohangView : public QWidget
{
    Q_OBJECT
public:
    enum Group { Xiaofei = 1, Guanli, Duanxin, Chaxun, Xitong, Weixin };

    explicit CDaohangView(QWidget *parent = nullptr);

    // Runs a menu command by its caption; the main frame's runCommand unless a test replaces it.
    using CommandRunner = std::function<void(const QString &caption)>;
    void setCommandRunner(CommandRunner runner) { m_runCommand = std::move(runner); }

    int currentGroup() const { return m_group; }
    QAbstractButton *tab(int group) const;
    // The picture with this label, or null.
    QAbstractButton *picture(const QString &label) const;

    // Selects a tab; the two tabs that act at once run their command.
    void OnTab(int group);
    // A picture was clicked.
    void OnPicture(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showGroup();
    void layoutPictures();
    void runCommand(const QString &caption);
    // The group whose pictures are shown: the WeChat tab shows the member diagram.
    int shownGroup() const;

    int m_group = Guanli;
    QButtonGroup *m_tabs = nullptr;
    // The registered pictures of the tabs, each with its button and the group of its tab.
    QList<tavelro::ui::HomePicture> m_pictureEntries;
    QList<int> m_pictureGroups;
    QList<QToolButton *> m_pictures;
    QList<std::pair<int, int>> m_arrows; // by index into m_pictures
    CommandRunner m_runCommand;
};
