#include "foundation/ui/iconbutton.h"
#include "foundation/session/session.h"
#include "shell/registration.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

using namespace tavelro;

namespace {

const QColor Face(240, 240, 240);
const QColor Light(255, 255, 255);
const QColor Midlight(227, 227, 227);
const QColor Dark(160, 160, 160);
const QColor Shadow(105, 105, 105);
const QColor SkyBlue(135, 206, 235);

// Fixed system colours, so that edges can be told apart by their pixels.
void usePlainPalette(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Button, Face);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Light, Light);
    pal.setColor(QPalette::Midlight, Midlight);
    pal.setColor(QPalette::Dark, Dark);
    pal.setColor(QPalette::Shadow, Shadow);
    w->setPalette(pal);
}

QImage picture(QWidget *w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool isIconGreen(QRgb p)
{
    return qGreen(p) > qRed(p) + 60 && qGreen(p) > qBlue(p) + 40;
}

// The box around the green pixels of the OK and add icons.
QRect greenBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isIconGreen(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

int opaquePixels(const QIcon &icon, QSize size)
{
    const QImage image = icon.pixmap(size).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    }
    return count;
}

void moveMouse(QWidget *w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

void leave(QWidget *w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

// A button in an active window beside a field that can take the focus from it.
struct ButtonInWindow
{
    explicit ButtonInWindow(const QString &caption, QSize size)
        : button(new CIconButton(caption))
        , other(new QLineEdit)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(button);
        layout->addWidget(other);
        usePlainPalette(button);
        button->setFixedSize(size);
    }

    bool activate()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        other->setFocus();
        return true;
    }

    QWidget window;
    CIconButton *button;
    QLineEdit *other;
};

} // namespace

class TestIconButton : public QObject
{
    Q_OBJECT

private slots:
    // The menu, home page and pictures are what the subsystems registered.
    // The pictures of the commands come from the subsystems' registrations.
    void initTestCase() { shell::registerWindows(m_session); }

    void everyNumberTheDialogsUseHasAPicture_data()
    {
        QTest::addColumn<int>("id");
        for (int id : { 128, 163, 166, 167, 170, 174, 175, 176, 185, 238 })
            QTest::addRow("%d", id) << id;
    }

    void everyNumberTheDialogsUseHasAPicture()
    {
        QFETCH(int, id);
        const QSize size = ui::iconSizeById(id);
        QVERIFY(size.isValid());
        // Drawn, not an empty square: the image plugin is there and the file is in the resources.
        QVERIFY(opaquePixels(ui::iconById(id), size) > size.width() * size.height() / 10);
    }

    void everyToolBarAndMenuCommandHasAPicture_data()
    {
        QTest::addColumn<QString>("name");
        const char *names[]
            = { // The tool bar, with its own labels.
                "会员信息", "会员消费", "会员充值", "会员续卡", "短信平台", "发送短信", "操作流水",
                "退出系统",
                // The program's menu.
                "会员类别", "计时消费", "积分兑换", "商品服务信息", "商品信息", "员工信息",
                "门店信息", "进货单", "退货单", "服务中心", "短信模板", "通讯录", "微信平台",
                "会员操作流水", "会员财务状况", "会员消费状况", "会员积分状况", "库存状况",
                "更换操作员", "权限设置", "修改密码", "系统初始化", "恢复默认配置", "小票配置",
                "导入2.0会员", "青禾坊会员云签本2.0", "版本升级", "访问官网",
                // The frame's own menu, as it is captioned, and plain names.
                "新建(&N)\tCtrl+N", "打开(&O)...\tCtrl+O", "打印设置(&R)...", "退出(&X)",
                "关于 tavelro(&A)...", "new", "open", "save", "print", "exit"
              };
        for (const char *name : names)
            QTest::addRow("%s", name) << QString::fromUtf8(name);
    }

    void everyToolBarAndMenuCommandHasAPicture()
    {
        QFETCH(QString, name);
        QVERIFY(opaquePixels(ui::commandIcon(name), QSize(32, 32)) > 100);
    }

    void unknownNumbersAndNamesGiveNothing()
    {
        for (int id : { 0, -1, 129, 999 }) {
            QVERIFY(ui::iconById(id).isNull());
            QVERIFY(!ui::iconSizeById(id).isValid());
        }
        QVERIFY(ui::commandIcon(QString()).isNull());
        QVERIFY(ui::commandIcon(QStringLiteral("会员")).isNull());
        QVERIFY(!ui::appIcon().isNull());

        CIconButton button(QStringLiteral("确定"));
        button.resize(80, 30);
        button.SetIcon(999, 998);
        QVERIFY(!picture(&button).isNull());
    }

    void aRaisedButtonShowsIconLeftOfCaptionAndShiftsWhenPressed()
    {
        CIconButton ok(QStringLiteral("确定"));
        usePlainPalette(&ok);
        ok.resize(100, 40);
        ok.SetFlat(false);
        ok.SetIcon(166);

        const QImage up = picture(&ok);
        const QRect icon = greenBox(up);
        QVERIFY(!icon.isEmpty());
        QVERIFY2(qAbs(icon.center().y() - 20) <= 1, "icon centred vertically");
        QVERIFY2(icon.left() >= 3 && icon.right() < 3 + 24, "icon 3 pixels from the left");
        // The caption is drawn right of the icon, in text colour 3.
        bool captionRightOfIcon = false;
        for (int x = 3 + 24; x < 100 && !captionRightOfIcon; ++x) {
            for (int y = 5; y < 35; ++y)
                captionRightOfIcon |= qGray(up.pixel(x, y)) < 80;
        }
        QVERIFY(captionRightOfIcon);
        // The classic raised edge.
        QCOMPARE(QColor(up.pixel(0, 0)), Light);
        QCOMPARE(QColor(up.pixel(99, 39)), Shadow);
        QCOMPARE(QColor(up.pixel(1, 1)), Midlight);
        QCOMPARE(QColor(up.pixel(98, 38)), Dark);

        ok.setDown(true);
        const QImage down = picture(&ok);
        QCOMPARE(greenBox(down), icon.translated(1, 1));
        QCOMPARE(QColor(down.pixel(0, 0)), Dark);
        QCOMPARE(QColor(down.pixel(99, 39)), Dark);
    }

    void theDefaultButtonHasABlackFrameAndTheFocusADottedRectangle()
    {
        ButtonInWindow fixture(QStringLiteral("确定"), QSize(100, 40));
        CIconButton *ok = fixture.button;
        ok->SetFlat(false);
        ok->setDefault(true);
        QVERIFY(fixture.activate());

        QImage image = picture(ok);
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(1, 1)), Light); // the raised edge inside the frame
        QCOMPARE(QColor(image.pixel(50, 4)), Face);

        ok->setFocus();
        QVERIFY(ok->hasFocus());
        image = picture(ok);
        // Dotted: along the top of the focus rectangle, every other pixel is dark.
        for (int x = 10; x < 30; ++x) {
            const bool dark = QColor(image.pixel(x, 4)) == QColor(Qt::black);
            QCOMPARE(dark, QColor(image.pixel(x + 1, 4)) != QColor(Qt::black));
        }

        // A disabled button's focus goes on to the next control.
        ok->setEnabled(false);
        QCOMPARE(QApplication::focusWidget(), fixture.other);
    }

    void theCloseButtonLightsUpUnderTheMouse()
    {
        ButtonInWindow fixture(QStringLiteral("×"), QSize(30, 30));
        CIconButton *close = fixture.button;
        QCOMPARE(close->SetColor(0, SkyBlue), 0);
        QCOMPARE(close->SetColor(2, SkyBlue), 0);
        QVERIFY(fixture.activate());

        auto corners = [&] {
            const QImage image = picture(close);
            return std::pair(QColor(image.pixel(0, 0)), QColor(image.pixel(29, 29)));
        };
        using Corners = std::pair<QColor, QColor>;
        QCOMPARE(corners(), Corners(SkyBlue, SkyBlue)); // flat: no edge at rest

        // A drag from elsewhere does not light it up.
        moveMouse(close, QPoint(15, 15), Qt::LeftButton);
        QCOMPARE(corners(), Corners(SkyBlue, SkyBlue));

        moveMouse(close, QPoint(15, 15));
        QCOMPARE(corners(), Corners(Light, Dark)); // raised
        close->setDown(true);
        QCOMPARE(corners(), Corners(Dark, Light)); // sunken
        close->setDown(false);
        QCOMPARE(picture(close).pixel(15, 2), SkyBlue.rgb());

        leave(close);
        QCOMPARE(corners(), Corners(SkyBlue, SkyBlue));

        // Focused with the mouse elsewhere it takes colour 4, the button face.
        close->setFocus();
        QCOMPARE(corners(), Corners(Face, Face));
        moveMouse(close, QPoint(15, 15));
        QCOMPARE(corners(), Corners(Light, Dark));
        fixture.other->setFocus(); // losing the focus ends the hover
        QCOMPARE(corners(), Corners(SkyBlue, SkyBlue));
    }

    // A flat button reached with the keyboard shows it by a dotted rectangle just inside its edge,
    // clear of a centred icon, and drops it with the focus. Its background alone would not tell:
    // the focus colour of a button with the default colours is the face it has anyway.
    void aFlatButtonShowsTheKeyboardFocus_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon"); // 0: none
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("skyBlue");
        QTest::newRow("icon only, default colours") << QString() << 174 << QSize(21, 23) << false;
        QTest::newRow("a list window's ×") << QStringLiteral("×") << 0 << QSize(30, 30) << true;
    }
    void aFlatButtonShowsTheKeyboardFocus()
    {
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(QSize, size);
        QFETCH(bool, skyBlue);
        ButtonInWindow fixture(caption, size);
        CIconButton *button = fixture.button;
        if (icon)
            button->SetIcon(icon);
        if (skyBlue) {
            button->SetColor(0, SkyBlue);
            button->SetColor(2, SkyBlue);
        }
        QVERIFY(fixture.activate());
        const QImage unfocused = picture(button);

        QTest::keyClick(fixture.other, Qt::Key_Backtab);
        QVERIFY(button->hasFocus());
        const QImage focused = picture(button);
        QVERIFY(focused != unfocused);
        // Dotted: along the rectangle's top line, one pixel inside the edge, every other pixel is
        // dark.
        for (int x = 2; x < size.width() - 3; ++x) {
            const bool dark = QColor(focused.pixel(x, 1)) == QColor(Qt::black);
            QCOMPARE(dark, QColor(focused.pixel(x + 1, 1)) != QColor(Qt::black));
        }
        QCOMPARE(greenBox(focused), greenBox(unfocused));

        QTest::keyClick(button, Qt::Key_Tab);
        QVERIFY(!button->hasFocus());
        QCOMPARE(picture(button), unfocused);
    }

    void anIconOnlyButtonCentresItsIcon()
    {
        CIconButton add;
        add.resize(21, 23);
        add.SetIcon(174);
        const QRect icon = greenBox(picture(&add));
        QVERIFY(!icon.isEmpty());
        QVERIFY(qAbs(icon.center().x() - 10) <= 1);
        QVERIFY(qAbs(icon.center().y() - 11) <= 1);
    }

    void aDisabledButtonGreysItsIcon()
    {
        CIconButton ok(QStringLiteral("确定"));
        ok.resize(100, 40);
        ok.SetFlat(false);
        ok.SetIcon(166);
        QVERIFY(!greenBox(picture(&ok)).isEmpty());
        ok.setEnabled(false);
        QVERIFY(greenBox(picture(&ok)).isEmpty());
    }

    void aColourSlotOutOfRangeChangesNothing()
    {
        CIconButton button(QStringLiteral("×"));
        button.resize(30, 30);
        const QImage before = picture(&button);
        QCOMPARE(button.SetColor(6, Qt::red), 3);
        QCOMPARE(button.SetColor(-1, Qt::red), 3);
        QCOMPARE(picture(&button), before);
    }

private:
    Session m_session;
};

QTEST_MAIN(TestIconButton)
#include "tst_iconbutton.moc"
