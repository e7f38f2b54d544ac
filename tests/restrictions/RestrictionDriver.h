// Shared fixture of the restriction-screen tests: three clients and three banks in the database
// before the data module starts, the main window to open the locators with its keys, and small
// drivers that type, click and use the record screens' popup menu as an operator does.
#pragma once

#include "data/Database.h"
#include "restrictions/RestrictionLocator.h"
#include "restrictions/RestrictionRecordScreen.h"
#include "shell/UntPrincipal.h"
#include "support/gui/ScreenFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace caldrin::test {

using restrictions::RestrictionLocator;
using restrictions::RestrictionRecordScreen;

inline const char *registryTable(Registry r)
{
    switch (r) {
    case Registry::ChequesIrregulares:
        return "tbl_Cheques_Irregulares";
    case Registry::CSF:
        return "tbl_CSF";
    case Registry::FalCon:
        return "tbl_Falencia";
    case Registry::Protesto:
        return "tbl_Protesto";
    case Registry::RestCom:
        return "tbl_Restricoes";
    case Registry::TeleBloqueio:
        return "tbl_Bloqueio";
    }
    return "";
}

/// The main window's Cadastros key of each locator.
inline Qt::Key locatorKey(Registry r)
{
    switch (r) {
    case Registry::ChequesIrregulares:
        return Qt::Key_F3;
    case Registry::CSF:
        return Qt::Key_F4;
    case Registry::FalCon:
        return Qt::Key_F6;
    case Registry::Protesto:
        return Qt::Key_F8;
    case Registry::RestCom:
        return Qt::Key_F9;
    case Registry::TeleBloqueio:
        return Qt::Key_F10;
    }
    return Qt::Key_unknown;
}

inline const char *personCpf = "123.456.789-09";
inline const char *companyCgc = "12.345.678/0001-95";

class RestrictionTest : public ScreenTest
{
protected:
    explicit RestrictionTest(TestEngine engine = TestEngine::Sqlite) : ScreenTest(engine) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        fake.nowValue = QDateTime(QDate(2026, 12, 20), QTime(10, 30));
        home.exec("INSERT INTO \"tblBancos\" (\"Banco\") VALUES ('BANCO DO BRASIL'), "
                  "('CAIXA ECONOMICA'), ('ITAU UNIBANCO')");
        home.exec("INSERT INTO \"Tbl_Clientes\" (\"Data_Cad\", \"PF_PJ\", \"Nome\", \"CPF\", "
                  "\"CGC\", \"Razao_Social\") VALUES"
                  " ('2005-03-02 00:00:00', 'PESSOA FÍSICA', '', '123.456.789-09', '',"
                  "  'FULANO DE TAL'),"
                  " ('2004-07-15 00:00:00', 'PESSOA JURÍDICA', 'XYZ', '', '12.345.678/0001-95',"
                  "  'EMPRESA XYZ LTDA'),"
                  " ('2010-01-10 00:00:00', 'PESSOA FÍSICA', '', '987.654.321-00', '',"
                  "  'BELTRANO DA SILVA')");
        restartModule();
    }

    /// The data module as the program creates it at start-up (the bank list reads the banks then).
    void restartModule()
    {
        setModuloDados(nullptr);
        dm.reset();
        dm = std::make_unique<TModuloDados>(home.connect());
        setModuloDados(dm.get());
    }

    static bool activate(QWidget *w)
    {
        if (QApplication::activeWindow() != w)
            QApplication::setActiveWindow(w);
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000);
    }

    shell::TFrmPrincipal *mainWindow()
    {
        shell::TFrmPrincipal *w = shell::mainWindow();
        if (!w->isVisible())
            w->show();
        activate(w);
        return w;
    }

    /// Presses the registry's key on the main window and returns the locator it opened.
    RestrictionLocator *openLocator(Registry r)
    {
        shell::TFrmPrincipal *w = mainWindow();
        QTest::keyClick(w, locatorKey(r));
        auto *loc =
            qobject_cast<RestrictionLocator *>(topLevel(restrictions::locatorMember(r).screen));
        if (loc)
            activate(loc);
        else
            ADD_FAILURE() << "the key opened no " << restrictions::locatorMember(r).screen;
        return loc;
    }

    /// Types the digits of a number into the locator's CPF or CNPJ edit and presses Enter.
    static void typeNumber(RestrictionLocator *loc, bool cpf, const QString &digits)
    {
        const auto &m = loc->member();
        if (!cpf)
            QTest::mouseClick(get<QRadioButton>(loc, m.rbCnpj), Qt::LeftButton);
        auto *edit = get<QLineEdit>(loc, cpf ? m.editCpf : m.editCnpj);
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(edit, digits);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    /// Locates the party and presses Cadastrar (or Excluir); returns the record screen.
    RestrictionRecordScreen *handOver(Registry r, bool discontinue, bool cpf = true)
    {
        RestrictionLocator *loc = openLocator(r);
        if (!loc)
            return nullptr;
        typeNumber(loc, cpf, cpf ? "12345678909" : "12345678000195");
        const auto &m = loc->member();
        const QString screenName = restrictions::recordMember(r).screen;
        const QWidgetList before = QApplication::topLevelWidgets();
        QTest::mouseClick(get<QPushButton>(loc, discontinue ? m.bdcExcluir : m.bdcCadastrar),
                          Qt::LeftButton);
        settleEvents();
        RestrictionRecordScreen *s = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == screenName && !before.contains(w))
                s = qobject_cast<RestrictionRecordScreen *>(w);
        if (!s) {
            ADD_FAILURE() << "no record screen " << restrictions::recordMember(r).screen;
            return nullptr;
        }
        activate(s);
        return s;
    }

    static void typeInto(QWidget *w, const QString &text)
    {
        w->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w, text);
    }

    /// Right-clicks the screen's body group and clicks the popup item, as the operator does.
    static void menu(RestrictionRecordScreen *s, const char *item)
    {
        auto *group = get<QWidget>(s, "GroupBox2");
        const QPoint at(4, 4);
        QContextMenuEvent open(QContextMenuEvent::Mouse, at, group->mapToGlobal(at));
        QApplication::sendEvent(group, &open);
        QPointer<RestrictionRecordScreen> screen(s);
        QPointer<QMenu> popup = s->popupMenu();
        ASSERT_TRUE(popup->isVisible());
        QAction *a = popup->findChild<QAction *>(item);
        ASSERT_NE(a, nullptr);
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(a).center());
        if (popup && popup->isVisible())
            popup->hide();
        settleEvents();
        // The popup took the activation; the screen, if still open, gets it back.
        if (screen && screen->isVisible())
            activate(screen);
    }

    std::string scalar(const std::string &sql) const { return home.scalar(sql); }
    std::string count(Registry r) const
    {
        return home.scalar(std::string("SELECT COUNT(*) FROM ") + registryTable(r));
    }
};

} // namespace caldrin::test
