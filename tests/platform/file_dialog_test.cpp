// Qt's file dialog as the operator sees it choosing the desk's logo: the type column and the
// dates in Portuguese, whatever the machine's locale.
#include "platform/FileDialogs.h"

#include <QAbstractProxyModel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

TEST(FileDialog, TypesAndDatesReadInPortuguese)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Logos"));
    QFile logo(dir.filePath("logo.bmp"));
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    logo.write("BM");
    logo.close();
    const QDateTime when(QDate(2027, 1, 3), QTime(14, 5));
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    ASSERT_TRUE(logo.setFileTime(when, QFileDevice::FileModificationTime));
    logo.close();

    QFileDialog dialog;
    caldrin::platform::portugueseFileDialog(dialog);
    dialog.setDirectory(dir.path());
    auto *proxy = dialog.proxyModel();
    ASSERT_TRUE(proxy);
    auto *files = qobject_cast<QFileSystemModel *>(proxy->sourceModel());
    ASSERT_TRUE(files);
    // What the detail view shows is the proxy's.
    auto *view = dialog.findChild<QTreeView *>("treeView");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->model(), proxy);
    const auto shown = [&](const QString &name, int column) {
        const QModelIndex at = files->index(dir.filePath(name), column);
        return proxy->mapFromSource(at).data().toString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown("logo.bmp", 2).isEmpty(); }, 5000));
    EXPECT_EQ(shown("Logos", 2), "Pasta");
    EXPECT_EQ(shown("logo.bmp", 2), "Imagem BMP do Windows"); // its MIME type, in Portuguese
    EXPECT_EQ(shown("logo.bmp", 3), "03/01/2027 14:05");
}

TEST(FileDialog, TheTypesItsCatalogueLacks)
{
    using caldrin::platform::portugueseFileType;
    EXPECT_EQ(portugueseFileType("Folder"), "Pasta");
    EXPECT_EQ(portugueseFileType("File"), "Arquivo");
    EXPECT_EQ(portugueseFileType("jpg File"), "Arquivo jpg");
    EXPECT_EQ(portugueseFileType("Drive"), "Unidade");
    EXPECT_EQ(portugueseFileType("Pasta"), "Pasta"); // already translated
}

} // namespace
