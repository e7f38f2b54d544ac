// Lookup lists, check box, grid, picture box and navigators against real table objects.
#include "controls/Boxes.h"
#include "controls/DBGrid.h"
#include "controls/DataSource.h"
#include "controls/Edits.h"
#include "controls/Lists.h"
#include "controls/Navigator.h"
#include "data/Database.h"
#include "data/Table.h"
#include "data/Value.h"
#include "storage/Connect.h"
#include "support/data/TempDatabase.h"
#include "support/gui/FakePlatform.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace caldrin;
using namespace caldrin::controls;

namespace {

// A test here binds controls to two open tables, drives them with key presses and clicks sent
// straight to the widget, and then checks both what the control shows and what the database holds.
// The window stays hidden unless a test shows it, so in most tests no focus change can be what
// stores a text.
class ListsGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The names start with three different letters, so one key press picks one bank. The tests
        // also count on the positions: BRADESCO is row 0, ITAU row 1 and SANTANDER row 2.
        home.exec("INSERT INTO tblBancos(Banco) VALUES('BRADESCO'),('ITAU'),('SANTANDER')");
        bancos.open();
        csf.open();
        window.resize(400, 300);
        new QVBoxLayout(&window);
    }
    // The control's own arguments come first and the parent last, so W needs a constructor in that
    // order. The window owns the control, and a test must not delete the pointer it gets.
    template <class W, class... A> W *add(A... a)
    {
        auto *w = new W(a..., &window);
        window.layout()->addWidget(w);
        return w;
    }
    // The key is looked up by name, so the tests do not depend on the numbers the database gave
    // the rows.
    std::string codigoOf(const char *banco)
    {
        return home.scalar(std::string("SELECT Codigo FROM tblBancos WHERE Banco='") + banco + "'");
    }

    // The order of these members matters, because they are destroyed from the last to the first:
    // the window with its controls, then the data sources, the tables, the connection and the home
    // they all rest on.
    test::TempHome home;
    // Message boxes end up in fake.messages and take their reply from fake.answers, so a test can
    // check a question without an operator.
    test::FakePlatform fake;
    std::unique_ptr<Database> db = openSqlite(home.dbPath());
    Table bancos{*db, "CadBanco", "tblBancos"};
    Table csf{*db, "TbCadCSF", "tbl_CSF"};
    DataSource dsBancos{&bancos};
    DataSource dsCsf{&csf};
    QWidget window;
};

// The list has a list source but no data source, so a choice has no column to write to: it only
// moves bancos, and the edit bound to the same table follows.
TEST_F(ListsGridTest, ListOnlyLookupLocatesWithoutEditing)
{
    auto *list = add<DBLookupComboBox>();
    auto *edit = add<DBEdit>();
    edit->setDataSource(&dsBancos);
    edit->setDataField("Banco");
    list->setListSource(&dsBancos);
    list->setListField("Banco");
    list->setKeyField("Banco");
    QStringList chosen;
    QObject::connect(list, &DBLookupComboBox::chosen, [&](const QString &t) { chosen << t; });

    EXPECT_EQ(list->count(), 3);
    // The table is already on BRADESCO, yet the list shows no entry until one is chosen.
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->chosenText(), "");

    QTest::keyClicks(list, "s"); // any letter case
    EXPECT_EQ(list->chosenText(), "SANTANDER");
    EXPECT_EQ(bancos.text("Banco"), "SANTANDER");
    EXPECT_EQ(edit->text(), "SANTANDER");
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(list->chosenText(), "ITAU");
    EXPECT_EQ(bancos.text("Banco"), "ITAU");
    // Comparing the whole list proves one signal for each choice, whether typed or made with an
    // arrow key, and none while binding.
    EXPECT_EQ(chosen, QStringList({"SANTANDER", "ITAU"}));
    EXPECT_EQ(bancos.state(), TableState::Browse);

    // The refused post confirms that moving through the list never started an edit. ADD_FAILURE is
    // reached only if post returns.
    try {
        bancos.post();
        ADD_FAILURE() << "post while browsing succeeded";
    } catch (const DataError &e) {
        EXPECT_STREQ(e.what(), "CadBanco: Dataset not in edit or insert mode");
    }

    // A change typed into the same table object is settled (stored) by the choice.
    edit->end(false);
    // The cursor is at the end, so ITAU becomes ITAU SA. Choosing BRADESCO must then post that
    // text before it moves the record, or the change would be lost.
    QTest::keyClicks(edit, " SA");
    QTest::keyClicks(list, "b");
    EXPECT_EQ(bancos.text("Banco"), "BRADESCO");
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos WHERE Banco='ITAU SA'"), "1");
    EXPECT_EQ(list->chosenText(), "BRADESCO");
}

// The choice has to settle a pending change first. When that fails, neither the table nor the list
// may move on.
TEST_F(ListsGridTest, AChoiceWhoseSettleIsRefusedLeavesTheListOnTheFormerEntry)
{
    auto *list = add<DBLookupComboBox>();
    list->setListSource(&dsBancos);
    list->setListField("Banco");
    list->setKeyField("Banco");
    // This puts both the list and the table on ITAU, the entry the list has to fall back to.
    QTest::keyClicks(list, "i");
    ASSERT_EQ(bancos.text("Banco"), "ITAU");
    bancos.edit();
    bancos.setText("Banco", "ITAU SA");
    // Another workstation deletes the row meanwhile: storing the change is refused.
    home.exec("DELETE FROM tblBancos WHERE Banco='ITAU'");
    // Moving to SANTANDER would first post ITAU SA to a row that is gone. The operator gets one
    // message and the move does not happen.
    QTest::keyClicks(list, "s");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].caption, ".:: CALDRIN - Norvessa Ltda/ME ::.");
    EXPECT_EQ(bancos.state(), TableState::Edit);
    EXPECT_EQ(bancos.text("Banco"), "ITAU SA"); // still pending
    EXPECT_EQ(list->chosenText(), "ITAU");      // what it shows is where the table object is
}

// With a data source as well, a choice does two things: it writes the Codigo of the chosen bank
// into the Banco column of csf, and it moves bancos to that bank.
TEST_F(ListsGridTest, ColumnBoundLookupWritesTheKeyAndMovesTheList)
{
    auto *list = add<DBLookupComboBox>();
    list->setListSource(&dsBancos);
    list->setListField("Banco");
    list->setKeyField("Codigo");
    list->setDataSource(&dsCsf);
    list->setDataField("Banco");
    // No row has been added to tbl_CSF yet, so there is no key to look up and no entry to show.
    EXPECT_EQ(list->chosenText(), "");

    QTest::keyClicks(list, "I");
    EXPECT_EQ(list->chosenText(), "ITAU");
    // Either edit or insert mode will do here; what counts is that the choice left a change
    // pending in csf.
    EXPECT_NE(csf.state(), TableState::Browse);
    EXPECT_EQ(csf.text("Banco"), codigoOf("ITAU"));
    EXPECT_EQ(bancos.text("Banco"), "ITAU");
    csf.post();
    // The stored column holds the bank's key, although the list shows its name.
    EXPECT_EQ(home.scalar("SELECT Banco FROM tbl_CSF"), codigoOf("ITAU"));

    // The list shows the bound column's key as its entry; a closed bound table refuses.
    QTest::keyClicks(list, "s");
    // The cancel drops SANTANDER's key, the column holds ITAU's key again and the list follows it.
    csf.cancel();
    EXPECT_EQ(list->chosenText(), "ITAU");
    csf.close();
    QTest::keyClicks(list, "b");
    EXPECT_EQ(list->chosenText(), "");
    // The cancelled choice had moved bancos to SANTANDER. Neither the cancel nor the refused
    // choice of BRADESCO moves it from there.
    EXPECT_EQ(bancos.text("Banco"), "SANTANDER");
}

TEST_F(ListsGridTest, CheckBoxClickWritesButSetCheckedOnlyShows)
{
    home.exec("INSERT INTO tbl_CSF(CPF, Descontinuar) VALUES('1', 0)");
    // The table was opened in SetUp, before this row existed, so it has to be reopened to read it.
    csf.close();
    csf.open();
    auto *box = add<DBCheckBox>();
    box->setDataSource(&dsCsf);
    box->setDataField("Descontinuar");
    EXPECT_FALSE(box->isChecked());

    // Setting the box from code leaves the table alone: no edit starts, the column stays False,
    // and the next display of the record puts the box back.
    box->setChecked(true);
    EXPECT_EQ(csf.state(), TableState::Browse);
    EXPECT_EQ(csf.text("Descontinuar"), "False");
    csf.refresh(); // the record shown again
    EXPECT_FALSE(box->isChecked());

    // The space key stands for the operator's click, and this path does start an edit and write
    // the column.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(csf.state(), TableState::Edit);
    EXPECT_EQ(csf.text("Descontinuar"), "True");
    csf.post();
    // The table object gives the value as True or False, while the database stores 1 or 0.
    EXPECT_EQ(home.scalar("SELECT Descontinuar FROM tbl_CSF"), "1");

    csf.close();
    // With the table closed there is nothing to write to, so the key must not leave a check mark
    // that no record backs.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(box->isChecked());
}

TEST_F(ListsGridTest, GridFollowsTheCurrentRecordAndDeletesOnConfirmation)
{
    auto *grid = add<DBGrid>();
    grid->setDataSource(&dsBancos);
    // An empty title falls back to the column's name, so the second header reads Banco.
    grid->setColumns({"Codigo", "Banco"}, {"Código", ""});
    // The grid has to be laid out before visualRect can give a cell to click on.
    window.show();
    EXPECT_EQ(grid->rowCountShown(), 3);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Código"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Banco");
    EXPECT_EQ(grid->cellText(2, "Banco"), "SANTANDER");
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // Clicking a line moves the record; moving the record moves the selection.
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    // Cell rectangles are relative to the viewport, so the click goes there and not to the grid.
    // recNo counts from 0, so the second line gives 1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(bancos.recNo(), 1);
    // This also makes SANTANDER the record that the deletions below are about.
    bancos.last();
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    // The same key is pressed twice, first answered with Cancel and then with Ok, so the count
    // must stay at 3 and then fall to 2.
    fake.answers = {platform::Cancel};
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].caption, "Confirm");
    EXPECT_EQ(fake.messages[0].text, "Delete record?");
    EXPECT_EQ(fake.messages[0].icon, platform::Icon::Question);
    EXPECT_EQ(fake.messages[0].buttons, unsigned(platform::Ok | platform::Cancel));
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos"), "3");

    fake.answers = {platform::Ok};
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos"), "2");
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos WHERE Banco='SANTANDER'"), "0");
    EXPECT_EQ(grid->rowCountShown(), 2);

    // Plain Delete, or a grid that cannot delete, asks nothing.
    QTest::keyClick(grid, Qt::Key_Delete);
    grid->setCanDelete(false);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    // The two messages are the ones from the Cancel and the Ok above; a third would mean that one
    // of these keys had asked.
    EXPECT_EQ(fake.messages.size(), 2u);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos"), "2");

    bancos.close();
    EXPECT_EQ(grid->rowCountShown(), 0);
}

// The columns take what the rows hold, within the grid's width; a cell still cut (a text wider
// than the grid) shows its whole text as its tooltip, a whole one none.
TEST_F(ListsGridTest, ColumnsTakeTheirContentsAndACutCellShowsItsTextAsTooltip)
{
    const QString longName = "BANCO COOPERATIVO DE CREDITO DOS PRODUTORES RURAIS E EMPRESARIOS";
    home.exec("INSERT INTO tblBancos(Banco) VALUES('" + longName.toStdString() + "')");
    bancos.close();
    bancos.open();
    auto *grid = add<DBGrid>();
    grid->setDataSource(&dsBancos);
    grid->setColumns({"Codigo", "Banco"}, {"Código", "Banco"});
    grid->setColumnSamples({"000", "ITAU"}); // the sample is shorter than the rows
    window.resize(300, 300);
    window.show();
    // The widths depend on the real size of the viewport, so they are measured only once the
    // window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QFontMetrics fm = grid->fontMetrics();
    // The three bounds belong together: wide enough for SANTANDER, no wider than the viewport, and
    // so too narrow for the long name.
    EXPECT_GE(grid->columnWidth(1), fm.horizontalAdvance("SANTANDER") + 8);
    EXPECT_LE(grid->columnWidth(1), grid->viewport()->width()) << "wider than the grid";
    EXPECT_LT(grid->columnWidth(1), fm.horizontalAdvance(longName)) << "the long name is cut";

    const auto tooltipAt = [grid](int row) {
        // A tip left from an earlier call would be taken for this row's answer. Qt may hide a tip
        // with a delay, so the helper waits until it is really gone.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        // The help event is sent directly, in place of resting the mouse on the cell.
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tooltipAt(3), longName);
    EXPECT_EQ(tooltipAt(2), ""); // SANTANDER shows whole
    QToolTip::hideText();
}

TEST_F(ListsGridTest, GridOverAHundredThousandRowsShowsAtOnce)
{
    // The query counts from 1 to 100000. With the three banks of SetUp that makes 100003 rows, and
    // the last one has index 100002.
    home.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
              "INSERT INTO tblBancos(Banco) SELECT 'BANCO ' || i FROM n");
    bancos.close();
    bancos.open();
    ASSERT_EQ(bancos.recordCount(), 100003);
    QElapsedTimer timer;
    // The clock starts after the rows are made and loaded, so it covers only creating, binding and
    // showing the grid and the jump to the last record.
    timer.start();
    auto *grid = add<DBGrid>();
    grid->setDataSource(&dsBancos);
    grid->setColumns({"Codigo", "Banco"});
    window.show();
    QApplication::processEvents();
    bancos.last();
    QApplication::processEvents();
    const qint64 ms = timer.elapsed();
    EXPECT_EQ(grid->currentIndex().row(), 100002);
    EXPECT_LT(ms, 1000) << "grid over 100,000 rows took " << ms << " ms";
    // The time is printed on success too, so a slow drift shows before the limit is reached.
    std::printf("grid over 100003 rows: %lld ms\n", static_cast<long long>(ms));
}

// A screen reader asks the grid for its table: it gets the rows shown, not the hundred
// thousand the table object holds, and scrolling brings the next rows.
TEST_F(ListsGridTest, TheAccessibleTableOfALongGridIsTheRowsShown)
{
    home.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
              "INSERT INTO tblBancos(Banco) SELECT 'BANCO ' || i FROM n");
    bancos.close();
    bancos.open();
    auto *grid = add<DBGrid>();
    grid->setDataSource(&dsBancos);
    grid->setColumns({"Codigo", "Banco"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Qt keeps this interface in its own cache, so the test does not delete it.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(iface);
    QAccessibleTableInterface *table = iface->tableInterface();
    ASSERT_TRUE(table);
    const int shown = table->rowCount();
    // One row more than the full ones is allowed for a row cut at the edge. A viewport 250 high
    // with rows of 30 holds 8 whole rows, so 8 or 9 pass.
    const int perPage = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
    EXPECT_GE(shown, perPage);
    EXPECT_LE(shown, perPage + 1);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(iface->childCount(), shown * 2);
    // Every child walked answers its text, as the rows show them.
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    // The children run row by row: with two columns, child 1 is row 0, column 1, the name of the
    // first bank.
    EXPECT_EQ(names.value(1), "BRADESCO");
    EXPECT_EQ(table->cellAt(0, 1)->role(), QAccessible::Cell);
    EXPECT_EQ(table->cellAt(0, 1), iface->child(1)); // the same cell asked twice
    EXPECT_EQ(table->columnDescription(1), "Banco");

    bancos.last();
    QApplication::processEvents();
    // Rows are counted from the top of what is shown, not from the first record, so after the jump
    // the last visible row is the last record. The interface obtained before scrolling must answer
    // for the new rows.
    EXPECT_EQ(table->cellAt(table->rowCount() - 1, 1)->text(QAccessible::Name), "BANCO 100000");
    EXPECT_TRUE(table->isRowSelected(table->rowCount() - 1));
}

TEST_F(ListsGridTest, PictureBoxStoresALoadedPictureAsBitmapBytes)
{
    Table empresa{*db, "TbSIS", "Tbl_Empresa"};
    DataSource dsEmpresa{&empresa};
    empresa.open();
    auto *image = add<DBImage>();
    image->setDataSource(&dsEmpresa);
    image->setDataField("Logo");
    EXPECT_TRUE(image->pixmap().isNull());

    QTemporaryDir dir;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath("logo.png"), "PNG"));
    // The name ends in .png but the content is no picture, so the refusal has to come from
    // decoding the file.
    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();

    EXPECT_FALSE(image->loadFromFile(dir.filePath("junk.png")));
    EXPECT_FALSE(image->loadFromFile(dir.filePath("missing.bmp")));
    // A failed load must not start an edit, or the operator would be left with a change nobody
    // made.
    EXPECT_EQ(empresa.state(), TableState::Browse);
    EXPECT_TRUE(image->pixmap().isNull());

    // A good load shows the picture and leaves the change pending; the database gets it only with
    // the post.
    ASSERT_TRUE(image->loadFromFile(dir.filePath("logo.png")));
    EXPECT_NE(empresa.state(), TableState::Browse);
    EXPECT_FALSE(image->pixmap().isNull());
    empresa.post();
    EXPECT_EQ(home.scalar("SELECT hex(substr(Logo, 1, 2)) FROM Tbl_Empresa"), "424D"); // "BM"

    const Value logo = empresa.value("Logo");
    const auto &bytes = logo.asBytes();
    QImage stored;
    // Naming the format makes Qt read the bytes as a bitmap, though the file loaded was a PNG. The
    // size and the exact red show that nothing was lost on the way.
    ASSERT_TRUE(stored.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"));
    EXPECT_EQ(stored.size(), QSize(8, 6));
    EXPECT_EQ(stored.pixelColor(3, 3), QColor(Qt::red));

    // Shown again from the stored bytes after reopening.
    empresa.close();
    EXPECT_TRUE(image->pixmap().isNull());
    empresa.open();
    EXPECT_EQ(image->pixmap().size(), QSize(8, 6));
    EXPECT_TRUE(image->hasScaledContents());
}

TEST_F(ListsGridTest, NavigatorsMoveSettleAndEnableWhereThereIsSomewhereToGo)
{
    // The kind goes through add to the constructor, ahead of the parent.
    auto *prior = add<DBNavigatorButton>(DBNavigatorButton::Kind::Prior);
    auto *next = add<DBNavigatorButton>(DBNavigatorButton::Kind::Next);
    auto *edit = add<DBEdit>();
    prior->setDataSource(&dsBancos);
    next->setDataSource(&dsBancos);
    edit->setDataSource(&dsBancos);
    edit->setDataField("Banco");
    // On the first record there is nowhere to go back to; on the last one, below, it is the next
    // button that goes grey.
    EXPECT_FALSE(prior->isEnabled());
    EXPECT_TRUE(next->isEnabled());

    edit->end(false);
    QTest::keyClicks(edit, " SA");
    // The click has to post BRADESCO SA before it moves to ITAU, as leaving the record would
    // otherwise drop the typed text.
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(bancos.recNo(), 1);
    EXPECT_EQ(home.scalar("SELECT count(*) FROM tblBancos WHERE Banco='BRADESCO SA'"), "1");
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(edit->text(), "SANTANDER");
    EXPECT_TRUE(prior->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    QTest::mouseClick(prior, Qt::LeftButton);
    EXPECT_EQ(edit->text(), "ITAU");
    bancos.close();
    EXPECT_FALSE(prior->isEnabled());
    EXPECT_FALSE(next->isEnabled());
}

// The two navigators tell apart by their arrows, tooltips and accessible names.
TEST_F(ListsGridTest, NavigatorsShowTheirDirection)
{
    // The buttons are locals with the fixture's window as parent. They are destroyed first and
    // take themselves off the window, so it does not delete them again.
    DBNavigatorButton prior(DBNavigatorButton::Kind::Prior, &window);
    DBNavigatorButton next(DBNavigatorButton::Kind::Next, &window);
    for (DBNavigatorButton *b : {&prior, &next})
        EXPECT_FALSE(b->icon().isNull());
    // Different cache keys show that the two buttons do not share one icon.
    EXPECT_NE(prior.icon().cacheKey(), next.icon().cacheKey());
    EXPECT_EQ(prior.toolTip().toStdString(), "Registro anterior");
    EXPECT_EQ(next.toolTip().toStdString(), "Próximo registro");
    EXPECT_EQ(prior.accessibleName().toStdString(), "Registro anterior");
    EXPECT_EQ(next.accessibleName().toStdString(), "Próximo registro");
}

} // namespace
