// Makes the Manual do Operador: for every screen, a picture of the real screen over a demo desk,
// grabbed on the offscreen platform, and its HTML page from the text in docs/manual/telas/. The
// build runs it (target caldrin-manual), so the pictures follow the screens.
//   caldrin-manual HOME SOURCE OUT     HOME: a seeded home folder; SOURCE: the source tree
#include "app/AllScreens.h"
#include "data/Database.h"
#include "messages/UntLerMSG.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "restrictions/RestrictionLocator.h"
#include "restrictions/RestrictionMembers.h"
#include "restrictions/RestrictionRecordScreen.h"
#include "shell/Identity.h"
#include "shell/Screen.h"
#include "shell/Screens.h"
#include "shell/Startup.h"
#include "shell/UntAbout.h"
#include "shell/UntCALDRIN.h"
#include "shell/UntLogin.h"
#include "shell/UntPrincipal.h"
#include "statistics/UntEstatisticas.h"
#include "storage/Connect.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

using namespace caldrin;

namespace {

/// Boxes answered No (or OK) without showing; videos, sounds and the shell do nothing.
class Quiet : public platform::Dialogs,
              public platform::Media,
              public platform::Sound,
              public platform::Shell
{
public:
    // The build has nobody to answer a box. Where No is offered it is the answer, so a Yes/No
    // question gets No and a box with only OK gets Ok.
    platform::Button message(const QString &, const QString &, platform::Icon,
                             unsigned buttons) override
    {
        return buttons & platform::No ? platform::No : platform::Ok;
    }
    int choose(const QString &, const QString &, platform::Icon, const QStringList &) override
    {
        // No entry of the list has this position, so none of the options is picked.
        return -1;
    }
    std::unique_ptr<platform::VideoPlayer> openVideo(const QString &, QWidget *) override
    {
        // A real object and not null, so a screen that plays a video can call its player as usual
        // while nothing moves in the picture.
        struct Still : platform::VideoPlayer
        {
            void play() override {}
            void rewindAndPlay() override {}
            void stop() override {}
        };
        return std::make_unique<Still>();
    }
    void play(const QString &) override {}
    int openFile(const QString &) override { return 33; }
    void mail(const QString &) override {}
    void browse(const QString &) override {}
};

/// One page of the manual: the screen's object name, its title, the menu that opens it, the
/// text's file under docs/manual/telas/ and what makes the screen.
struct Page
{
    // The screen name becomes the file name of both picture and page, so it must be unique in the
    // list or one page overwrites another. The text name may repeat: the registries share two
    // texts.
    QString screen, title, menu, text;
    // Called only when the page's turn comes, so building the list creates no screen.
    std::function<QWidget *()> open;
    QString registry; // the registry's name, for the pages the registries share
};

// Runs the event loop for 120 ms. main never enters the application's own loop, so this is where
// queued paints, timers and deferred deletions get their turn between one screen and the next.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(120, &loop, &QEventLoop::quit);
    loop.exec();
}

// A missing text is an error and not an empty page: the exception ends the run, so a screen added
// to the list without its text does not go unnoticed.
QString read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(f.readAll());
}

void write(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Title and body go in as they are, so both must already be valid HTML. The links are relative:
// index.html and estilo.css have to lie in the same folder as the page, where main puts them.
QString htmlPage(const QString &title, const QString &body)
{
    return "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<title>" +
           title +
           " - Manual do Operador do CALDRIN</title>\n<link rel=\"stylesheet\" "
           "href=\"estilo.css\">\n</head>\n<body>\n<nav><a href=\"index.html\">Manual do "
           "Operador</a></nav>\n<main>\n" +
           body + "</main>\n</body>\n</html>\n";
}

// The name must be one the screen catalogue knows; main hands registerAllScreens to startProgram
// before any page is opened. An unknown name stops the run with the action in the message.
shell::Screen *catalogue(const char *action)
{
    shell::Screen *s = shell::createScreen(QString::fromLatin1(action));
    if (!s)
        throw std::runtime_error(std::string("no screen for ") + action);
    return s;
}

// The order here is the order in which screens are opened and in which the index lists them.
// Globals such as FrmInicial are read inside the functions, when the page is opened, not when the
// list is built.
std::vector<Page> pages()
{
    std::vector<Page> list = {
        {"FrmInicial",
         "Abertura",
         "ao abrir o programa",
         "FrmInicial",
         [] { return static_cast<QWidget *>(shell::FrmInicial); },
         {}},
        {"FrmLogin",
         "Entrada do operador",
         "depois da abertura; Arquivo / Logoff",
         "FrmLogin",
         [] { return static_cast<QWidget *>(new shell::TFrmLogin); },
         {}},
        {"FrmPrincipal",
         "Janela principal",
         "depois da entrada",
         "FrmPrincipal",
         [] { return static_cast<QWidget *>(shell::mainWindow()); },
         {}},
        {"FrmSis",
         "Conf. Sistema (dados da empresa)",
         "Arquivo / Conf. Sistema",
         "FrmSis",
         [] { return catalogue("ConfSis"); },
         {}},
        {"FrmParLegais",
         "Parâmetros Legais",
         "Arquivo / Parâmetros Legais",
         "FrmParLegais",
         [] { return catalogue("ParLegais"); },
         {}},
        {"FrmAuditoria",
         "Auditoria",
         "Arquivo / Auditoria",
         "FrmAuditoria",
         [] { return catalogue("Auditoria"); },
         {}},
        {"FrmUsuario",
         "Usuários (operadores)",
         "Cadastros / Usuário (F12)",
         "FrmUsuario",
         [] { return catalogue("CadUsu"); },
         {}},
        {"FrmCadBancos",
         "Bancos",
         "Cadastros / Banco (F2)",
         "FrmCadBancos",
         [] { return catalogue("CadBanco"); },
         {}},
        {"FrmCadCliente",
         "Clientes",
         "Cadastros / Cliente (F5)",
         "FrmCadCliente",
         [] { return catalogue("CadCliente"); },
         {}},
        {"FrmCadFuncionario",
         "Funcionários",
         "Cadastros / Funcionário (F7)",
         "FrmCadFuncionario",
         [] { return catalogue("CadFuncionario"); },
         {}},
    };
    // The registries' names and keys as the Cadastros menu shows them.
    const std::map<Registry, std::pair<QString, QString>> menu = {
        {Registry::ChequesIrregulares, {"Cheque Irregular", "F3"}},
        {Registry::CSF, {"Cheque sem Fundo", "F4"}},
        {Registry::FalCon, {"Falência/Concordata", "F6"}},
        {Registry::Protesto, {"Protesto", "F8"}},
        {Registry::RestCom, {"Restrições Comerciais", "F9"}},
        {Registry::TeleBloqueio, {"Tele Bloqueio", "F10"}},
    };
    // Each registry gives two pages, its locator and its record screen, placed between the other
    // Cadastros pages so that the index follows the menu.
    for (const RegistryEntry &e : caldrin::registries()) {
        const Registry r = e.id;
        // at() throws for a registry without a row in the menu table above, so a new registry
        // stops the run until its name and key are added there.
        const auto &[name, key] = menu.at(r);
        // Copied into a string that the function below owns, because it runs after this loop has
        // ended.
        const std::string a = e.action;
        // For Protesto this gives the title "Localizar: Protesto" and the menu "Cadastros /
        // Protesto (F8)". The last field carries the name into the shared text.
        list.push_back({QString::fromLatin1(restrictions::locatorMember(r).screen),
                        "Localizar: " + name, "Cadastros / " + name + " (" + key + ")",
                        "localizador", [a] { return catalogue(a.c_str()); }, name});
        list.push_back(
            {QString::fromLatin1(restrictions::recordMember(r).screen), "Registro: " + name,
             "Cadastros / " + name + " (" + key + "), botão Cadastrar ou Excluir", "registro",
             [r] { return static_cast<QWidget *>(restrictions::createRecordScreen(r)); }, name});
    }
    // Kept as a second list only so that these pages come after the registries.
    const std::vector<Page> rest = {
        {"FrmComunicadosPendentes",
         "Comunicados Pendentes",
         "Cadastros / Comunicados Pendentes",
         "FrmComunicadosPendentes",
         [] { return catalogue("ComunicadosPendentes"); },
         {}},
        {"FrmConsBaseDados",
         "Consulta na Base de Dados",
         "Consultas / Consulta na Base de Dados "
         "(Ctrl+B)",
         "FrmConsBaseDados",
         [] { return catalogue("ConsBaseDados"); },
         {}},
        {"FrmExtratoConsultado",
         "Extrato do Consultado",
         "Consultas / Extrato do Consultado",
         "FrmExtratoConsultado",
         [] { return catalogue("ExtratoConsultado"); },
         {}},
        {"FrmVerificarAutenticidade",
         "Verificar Autenticidade",
         "Consultas / Verificar Autenticidade",
         "FrmVerificarAutenticidade",
         [] { return catalogue("VerificarAutenticidade"); },
         {}},
        {"FrmEstatisticas",
         "Estatísticas por operador",
         "Consultas / Estatísticas (F11)",
         "FrmEstatisticas",
         [] { return catalogue("Estatisticas"); },
         {}},
        {"FrmEstatisticasCliente",
         "Estatísticas por cliente",
         "Estatísticas, botão Consultas dos Clientes",
         "FrmEstatisticasCliente",
         [] { return static_cast<QWidget *>(new statistics::TFrmEstatisticasCliente); },
         {}},
        {"FrmEstatisticasAcessi",
         "Estatísticas por consultado",
         "Estatísticas, botão Consultas de CPF/CNPJ",
         "FrmEstatisticasAcessi",
         [] { return static_cast<QWidget *>(new statistics::TFrmEstatisticasAcessi); },
         {}},
        {"FrmMenuMSG",
         "Mensagens (caixa de mensagens)",
         "Mensagens / Caixa de Entrada",
         "FrmMenuMSG",
         [] { return catalogue("MenuMSG"); },
         {}},
        {"FrmEnviarMSG",
         "Enviar mensagem",
         "Mensagens / Enviar",
         "FrmEnviarMSG",
         [] { return catalogue("Enviar"); },
         {}},
        {"FrmLerMSG",
         "Ler mensagem",
         "Caixa de Entrada, duplo clique numa mensagem",
         "FrmLerMSG",
         [] { return static_cast<QWidget *>(new messages::TFrmLerMSG); },
         {}},
        {"FrmAbout",
         "Sobre o CALDRIN",
         "Ajuda / About",
         "FrmAbout",
         [] { return static_cast<QWidget *>(shell::FrmAbout); },
         {}},
    };
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "uso: caldrin-manual PASTA_DEMO FONTES SAÍDA\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    // Set before the application object exists, so whatever reads the variable afterwards finds
    // the demo home and not the user's own.
    qputenv("CALDRIN_HOME", home.toLocal8Bit());
    // Qt chooses its platform while the application object is constructed, so this has to come
    // before it. A value already in the environment is kept, which lets the screens be watched on
    // a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    Quiet quiet;
    // One object serves the first four services. It is installed before the program starts, so
    // that a box raised during the start is answered too, and it is declared outside the try block
    // so that it outlives the program.
    platform::install({&quiet, &quiet, &quiet, &quiet, nullptr, nullptr, nullptr});
    try {
        // Also succeeds when the folder is already there, so the manual can be made again over an
        // earlier one.
        QDir().mkpath(out);
        auto program = shell::startProgram([&] { return openHome(home.toStdString()); },
                                           registerAllScreens, databasePath(home.toStdString()));
        // Sets the operator directly, since nobody fills in the login screen here. It must come
        // before the first page so that all pictures show the same operator.
        shell::setIdentity({"ADMIN", "TI", "AVANÇADO"});
        const QString texts = source + "/docs/manual/telas/";
        QString index;
        for (const Page &p : pages()) {
            QWidget *w = p.open();
            // Catalogue screens are shown modeless so that the call returns at once; a modal one
            // would wait for somebody to close it. Plain widgets have only show().
            if (auto *s = qobject_cast<shell::Screen *>(w))
                s->showModeless();
            else
                w->show();
            // Gives the screen time to lay itself out and paint before it is grabbed.
            settle();
            // The format follows from the .png ending. A picture that cannot be saved ends the
            // run, so no page is left pointing at a missing image.
            if (!w->grab().save(out + '/' + p.screen + ".png"))
                throw std::runtime_error("cannot save the picture of " + p.screen.toStdString());
            w->hide();
            // These three windows belong to the program and are only hidden. The other screens
            // were opened for this page and are deleted, or they would pile up through the run.
            if (w != shell::FrmInicial && w != shell::FrmPrincipal && w != shell::FrmAbout)
                w->deleteLater();
            // deleteLater only queues the deletion; this pass of the event loop carries it out
            // before the next screen opens.
            settle();
            QString text = read(texts + p.text + ".html");
            // Turns a text shared by the registries into the page of one: for the Protesto pages
            // the marker becomes "Protesto".
            text.replace("{{CADASTRO}}", p.registry);
            const QString body = "<h1>" + p.title + "</h1>\n<p class=\"menu\">Onde: " + p.menu +
                                 "</p>\n<figure><img src=\"" + p.screen + ".png\" alt=\"A tela " +
                                 p.title + "\"></figure>\n" + text;
            write(out + '/' + p.screen + ".html", htmlPage(p.title, body));
            // Collects the links in page order; they can be written only after the loop, when the
            // list is complete.
            index += "<li><a href=\"" + p.screen + ".html\">" + p.title + "</a> <span>(" + p.menu +
                     ")</span></li>\n";
        }
        write(out + "/index.html",
              htmlPage(
                  "Manual do Operador",
                  read(texts + "index.html").replace("{{TELAS}}", "<ul>\n" + index + "</ul>\n")));
        // QFile::copy does not overwrite, so without this removal a second run into the same
        // folder would fail at the copy.
        QFile::remove(out + "/estilo.css");
        if (!QFile::copy(source + "/docs/manual/estilo.css", out + "/estilo.css"))
            throw std::runtime_error("cannot copy estilo.css");
        // Ends the program at a fixed point, while the application and the quiet services it uses
        // still exist.
        program.reset();
    } catch (const std::exception &e) {
        // Whatever was thrown along the way ends here with status 1, which a build takes as a
        // failure. Pages already written stay in the output folder.
        std::fprintf(stderr, "caldrin-manual: %s\n", e.what());
        return 1;
    }
    return 0;
}
