// The company settings screen: first run on an empty table, Save's test, Esc storing the pending
// change, the logo stored as BMP bytes, and the e-mail and site buttons.
#include "admin/UntSis.h"
#include "controls/Boxes.h"
#include "controls/Edits.h"
#include "data/Value.h"
#include "shell/Screens.h"
#include "support/gui/ScreenFixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace caldrin;
using namespace caldrin::test;
using controls::DBEdit;
using controls::DBImage;

namespace {

// Drives the company screen with keys, clicks and menu actions, then reads the result with SQL of
// its own, so a check sees what reached the database and not merely what the screen shows.
class SisTest : public ScreenTest
{
protected:
    // Returns a value, so it can only use EXPECT: after a failed cast the caller goes on with
    // null.
    TFrmSis *open()
    {
        auto *s = qobject_cast<TFrmSis *>(shell::openScreen("ConfSis"));
        EXPECT_NE(s, nullptr);
        settleEvents();
        return s;
    }
    // Sends key events instead of setting the text, so the edit's own capitals and mask take part.
    // Moving the focus here also makes the previous edit lose it, which is what sets off a check
    // made on leaving a field.
    static void type(QWidget *screen, const char *edit, const QString &text)
    {
        auto *e = get<DBEdit>(screen, edit);
        e->setFocus();
        QTest::keyClicks(e, text);
    }
    // Searches the popup menu first and then the screen itself, and gives null when neither has an
    // action of that name.
    static QAction *item(TFrmSis *s, const char *name)
    {
        return s->popupMenu()->findChild<QAction *>(name)
                   ? s->popupMenu()->findChild<QAction *>(name)
                   : s->findChild<QAction *>(name);
    }
    // Enough for Salvar to accept the record, with CNPJ and CEP left untouched. The texts are
    // typed small and stored in capitals, as "pe" becomes PE.
    void fillRequired(TFrmSis *s)
    {
        type(s, "TxtNFantasiaSis", "caldrin");
        type(s, "TxtRSSis", "norvessa ltda");
        type(s, "TxtIESis", "123");
        type(s, "TxtEndSis", "rua a, 1");
        type(s, "TxtCidadeSis", "recife");
        type(s, "TxtUFSis", "pe");
    }
    std::string count() const { return home.scalar("SELECT COUNT(*) FROM Tbl_Empresa"); }
    // The argument is pasted into the query, so an expression such as COALESCE(...) serves as well
    // as a column name. It reads the row with the lowest ID.
    std::string column(const char *c) const
    {
        return home.scalar(std::string("SELECT ") + c + " FROM Tbl_Empresa ORDER BY ID LIMIT 1");
    }
};

// Follows one record from Insert on the empty table, through a refused save, to Browse after an
// accepted one.
TEST_F(SisTest, FirstRunInsertsAndSaveStoresIt)
{
    TFrmSis *s = open();
    EXPECT_EQ(s->windowTitle(), "CALDRIN - Configurações do Sistema");
    EXPECT_EQ(dm->TbSIS.state(), TableState::Insert);
    EXPECT_TRUE(item(s, "Salvar")->isEnabled());
    EXPECT_FALSE(item(s, "Cancelar")->isEnabled());
    EXPECT_FALSE(item(s, "Alterar")->isEnabled());

    // Nothing typed: refused, focus back on the trade name, nothing stored.
    item(s, "Salvar")->trigger();
    EXPECT_EQ(fake.lastText(), "Dados Insuficiente para realizar este cadastro");
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
    EXPECT_EQ(count(), "0");

    fillRequired(s);
    item(s, "Salvar")->trigger();
    EXPECT_EQ(fake.lastText(), "Dados salvo com sucesso");
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(column("Nome_Fantasia"), "CALDRIN");
    EXPECT_EQ(column("UF"), "PE");
    // The untouched masked CNPJ and CEP passed the test and are stored empty.
    EXPECT_EQ(column("COALESCE(TRIM(CNPJ),'')"), "");
    EXPECT_EQ(column("COALESCE(TRIM(CEP),'')"), "");
    // Browse means that no change is pending, which is why the Esc below has nothing to write.
    EXPECT_EQ(dm->TbSIS.state(), TableState::Browse);

    // Save, then Esc: nothing more is written.
    QTest::keyClick(s, Qt::Key_Escape);
    settleEvents();
    EXPECT_EQ(count(), "1");
    EXPECT_FALSE(s->isVisible());
}

// A right click anywhere on the screen, over any edit too, opens the screen's own menu (its
// only way to Salvar), never an edit's context menu.
TEST_F(SisTest, RightClickOverEveryControlOpensTheScreensMenu)
{
    TFrmSis *s = open();
    QStringList over;
    for (DBEdit *e : s->findChildren<DBEdit *>())
        over << e->objectName();
    over << "DBImage"
         << "FrmSis";
    // Twelve edits, the image and the screen itself. An edit added to the screen changes this
    // number; the check also keeps the loop from passing because it found no edits.
    ASSERT_EQ(over.size(), 14);
    for (const QString &name : over) {
        QWidget *target = name == "FrmSis" ? s : get<QWidget>(s, name.toUtf8().constData());
        // An edit's own menu would run a loop of its own: whichever menu opens is closed from a
        // timer once seen.
        QPointer<QWidget> seen;
        // The timer must be running before the event is sent, because a menu with its own loop
        // holds sendEvent until it is closed. It ticks every 5 ms and stops only after it has seen
        // a popup.
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                seen = popup;
                popup->close();
                closer.stop();
            }
        });
        closer.start();
        const QPoint at(3, 3);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &click);
        // If no menu opens, this gives up after a second, and the comparison below fails too
        // because `seen` is still null.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !closer.isActive(); }, 1000));
        // Compared by identity. A menu destroyed on closing leaves `seen` null, which also differs
        // from the screen's menu.
        EXPECT_EQ(seen.data(), s->popupMenu()) << name.toStdString();
    }
}

// The menu's shortcut keys work from inside the edits, as shown in the menu.
TEST_F(SisTest, TheMenusKeysSaveAndChangeFromAnyEdit)
{
    TFrmSis *s = open();
    EXPECT_EQ(item(s, "Salvar")->shortcut(), QKeySequence("Ctrl+S"));
    // Qt can leave shortcuts out of context menus, so having the shortcut set does not prove that
    // the operator sees it.
    EXPECT_TRUE(item(s, "Salvar")->isShortcutVisibleInContextMenu());
    fillRequired(s);
    QTest::keyClick(get<DBEdit>(s, "TxtUFSis"), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(fake.lastText(), "Dados salvo com sucesso");
    EXPECT_EQ(column("UF"), "PE");
    // Moves the cursor to the end without selecting, so the typed text is appended: RECIFE and "
    // velho" give RECIFE VELHO.
    get<DBEdit>(s, "TxtCidadeSis")->end(false);
    type(s, "TxtCidadeSis", " velho");
    QTest::keyClick(get<DBEdit>(s, "TxtCidadeSis"), Qt::Key_S, Qt::ControlModifier);
    // The success message would still be there from the first save, so the second one is proved by
    // the stored column.
    EXPECT_EQ(column("Cidade"), "RECIFE VELHO");
}

TEST_F(SisTest, TheCnpjTakesLettersAndAWrongOneIsPointedOutButStored)
{
    TFrmSis *s = open();
    fillRequired(s);
    // The desk's own CNPJ may be of the alphanumeric kind: small letters go in as capitals.
    type(s, "TxtCNPJSis", "12abc34501de35");
    // Typing in another field takes the focus from the CNPJ and sets off its check. The digits 35
    // are right: with each character worth its code less 48 (A is 17), the weighted sums are 459
    // and 424, whose remainders modulo 11 are 8 and 6, giving 11 - 8 = 3 and 11 - 6 = 5.
    type(s, "TxtIESis", "4");
    EXPECT_TRUE(fake.messages.empty()) << fake.lastText().toStdString();
    EXPECT_EQ(get<DBEdit>(s, "TxtCNPJSis")->fieldText(), "12.ABC.345/01DE-35");

    // A wrong check digit: said on leaving the field, and stored all the same.
    auto *cnpj = get<DBEdit>(s, "TxtCNPJSis");
    cnpj->setFocus();
    // Selected so that the new number replaces the old one, which already fills the mask.
    cnpj->selectAll();
    QTest::keyClicks(cnpj, "12abc34501de36");
    type(s, "TxtIESis", "5");
    // The list was empty before this number was typed, so exactly one message means the operator
    // is told once. The last digit is now 6 where 5 is due.
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.lastText(), QString::fromUtf8("CNPJ inválido! Confira os números digitados."));
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
    item(s, "Salvar")->trigger();
    EXPECT_EQ(fake.lastText(), "Dados salvo com sucesso");
    EXPECT_EQ(column("CNPJ"), "12.ABC.345/01DE-36");
    QTest::keyClick(s, Qt::Key_Escape);
    settleEvents();
}

TEST_F(SisTest, RefusedSaveFocusesTheTradeName)
{
    TFrmSis *s = open();
    // Qt reports a focus widget only for the active window, so the focus check below depends on
    // this.
    s->activateWindow();
    fillRequired(s);
    // One empty required field is enough for the refusal, and the focus goes to the trade name
    // although the city is the one missing.
    get<DBEdit>(s, "TxtCidadeSis")->clear();
    // Puts the focus elsewhere first; otherwise the final check could pass without the screen
    // having moved it.
    get<DBEdit>(s, "TxtUFSis")->setFocus();
    item(s, "Salvar")->trigger();
    EXPECT_EQ(fake.lastText(), "Dados Insuficiente para realizar este cadastro");
    EXPECT_EQ(QApplication::focusWidget(), get<DBEdit>(s, "TxtNFantasiaSis"));
    EXPECT_EQ(count(), "0");
}

// Esc does not apply Salvar's test for required fields: a record in Insert is stored as it is,
// here with no trade name.
TEST_F(SisTest, EscStoresANewRecordEvenUntouched)
{
    TFrmSis *s = open();
    QTest::keyClick(get<DBEdit>(s, "TxtNFantasiaSis"), Qt::Key_Escape);
    settleEvents();
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(column("COALESCE(Nome_Fantasia,'')"), "");
}

TEST_F(SisTest, FilledRecordOffersNothingAndEscStoresTheChange)
{
    home.exec("INSERT INTO Tbl_Empresa (Nome_Fantasia, Razao_Social) VALUES ('CALDRIN', 'X')");
    // Reopened so that the table reads the row just inserted by SQL; the screen then starts in
    // Edit instead of Insert.
    dm->TbSIS.close();
    dm->TbSIS.open();
    TFrmSis *s = open();
    EXPECT_EQ(dm->TbSIS.state(), TableState::Edit);
    // With all three actions disabled, leaving the screen with Esc is what stores the change
    // below.
    for (const char *name : {"Salvar", "Alterar", "Cancelar"})
        EXPECT_FALSE(item(s, name)->isEnabled()) << name;
    EXPECT_EQ(get<DBEdit>(s, "TxtNFantasiaSis")->text(), "CALDRIN");
    type(s, "TxtFaxSis", "3333-4444");
    QTest::keyClick(get<DBEdit>(s, "TxtFaxSis"), Qt::Key_Escape);
    settleEvents();
    // Still one row: the change updated the record and did not insert another.
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(column("Fax"), "3333-4444");
}

TEST_F(SisTest, LogoOfAnyReadableKindIsStoredAsBitmap)
{
    QTemporaryDir dir;
    const QString bmp = dir.filePath("logo.bmp"), jpg = dir.filePath("logo.jpg"),
                  bad = dir.filePath("bad.jpg");
    // A single flat colour, so that any pixel identifies the picture even after JPEG compression.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(bmp, "BMP"));
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(jpg, "JPG"));
    {
        // The block closes the file, so its bytes are on disk before the screen tries to read it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }

    struct Case
    {
        QString file;
        QRgb colour;
    };
    // Both passes work on the same row: the red JPEG replaces the blue bitmap, and the colour
    // tells which of the two is stored.
    for (const Case &c : {Case{bmp, qRgb(0, 0, 255)}, Case{jpg, qRgb(255, 0, 0)}}) {
        SCOPED_TRACE(c.file.toStdString());
        // Takes the place of the file dialog, which would otherwise wait for an operator; it must
        // be set before the button is clicked.
        TFrmSis::chooseLogoFile = [&](QWidget *) { return c.file; };
        TFrmSis *s = open();
        get<QPushButton>(s, "BdcLogo")->click();
        QTest::keyClick(s, Qt::Key_Escape);
        settleEvents();
        // A BMP file starts with the letters BM and a JPEG does not, so the second pass shows that
        // the picture was converted.
        EXPECT_EQ(home.scalar("SELECT substr(CAST(Logo AS TEXT),1,2) FROM Tbl_Empresa"), "BM");
        // Shown again on the next opening, from the stored bytes.
        dm->TbSIS.close();
        dm->TbSIS.open();
        const Value logo = dm->TbSIS.value("Logo");
        QImage stored;
        ASSERT_TRUE(stored.loadFromData(logo.asBytes().data(), int(logo.asBytes().size()), "BMP"));
        const QRgb px = stored.pixel(5, 5);
        // The tolerance allows for JPEG loss. The blue pass expects red near 0 and blue near 255,
        // and the red pass the reverse.
        EXPECT_NEAR(qRed(px), qRed(c.colour), 40);
        EXPECT_NEAR(qBlue(px), qBlue(c.colour), 40);
        TFrmSis *again = open();
        EXPECT_FALSE(get<DBImage>(again, "DBImage")->pixmap().isNull());
        QTest::keyClick(again, Qt::Key_Escape);
        settleEvents();
    }

    // An unreadable file: a clear message, the logo unchanged.
    const std::string before = home.scalar("SELECT hex(Logo) FROM Tbl_Empresa");
    TFrmSis::chooseLogoFile = [&](QWidget *) { return bad; };
    TFrmSis *s = open();
    // Emptied so that the count below covers this click alone.
    fake.messages.clear();
    get<QPushButton>(s, "BdcLogo")->click();
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_TRUE(fake.lastText().contains("imagem"));
    QTest::keyClick(s, Qt::Key_Escape);
    settleEvents();
    // Compared as hexadecimal text, so a change in any byte of the logo would show.
    EXPECT_EQ(home.scalar("SELECT hex(Logo) FROM Tbl_Empresa"), before);
}

TEST_F(SisTest, MailAndSiteButtons)
{
    TFrmSis *s = open();
    const QString none = "O sistema não pode encontrar nenhum endereço de e-mail!!!";
    get<QPushButton>(s, "BdcEMailSis")->click();
    EXPECT_EQ(fake.lastText(), none);
    EXPECT_EQ(QApplication::focusWidget(), get<DBEdit>(s, "TxtEmailSis"));
    // The site button answers with the same text as the e-mail one, so only the focus moving to
    // the site edit tells the two answers apart.
    get<QPushButton>(s, "BdcSiteSis")->click();
    EXPECT_EQ(fake.lastText(), none);
    EXPECT_EQ(QApplication::focusWidget(), get<DBEdit>(s, "TxtSiteSis"));
    EXPECT_TRUE(fake.mailed.isEmpty());
    EXPECT_TRUE(fake.browsed.isEmpty());

    // A stored address with mailto: fields never reaches the mail program.
    type(s, "TxtEmailSis", "contato@caldrin.com.br?attach=/etc/passwd");
    get<QPushButton>(s, "BdcEMailSis")->click();
    EXPECT_EQ(fake.lastText(),
              "O endereço de e-mail não é válido!\rDigite somente o endereço, como "
              "nome@empresa.com.br, sem espaços nem os caracteres ? & # %.");
    EXPECT_EQ(fake.messages.back().icon, platform::Icon::Information);
    EXPECT_EQ(QApplication::focusWidget(), get<DBEdit>(s, "TxtEmailSis"));
    EXPECT_TRUE(fake.mailed.isEmpty());

    // Selected so that the good address replaces the refused one instead of being added to it.
    get<DBEdit>(s, "TxtEmailSis")->selectAll();
    type(s, "TxtEmailSis", "Contato@Caldrin.COM.br");
    type(s, "TxtSiteSis", "WWW.caldrin.com.br");
    get<QPushButton>(s, "BdcEMailSis")->click();
    get<QPushButton>(s, "BdcSiteSis")->click();
    // One entry in each list: the refused clicks above passed nothing on. Both addresses go out in
    // small letters, and the site gets no scheme in front.
    EXPECT_EQ(fake.mailed, QStringList{"mailto:contato@caldrin.com.br"});
    EXPECT_EQ(fake.browsed, QStringList{"www.caldrin.com.br"});
}

} // namespace
